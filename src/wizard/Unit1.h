// The main window: header band, the nine wizard pages, the button bar, and the
// handlers that wire the folder tree, the import run and the save step to them.
#pragma once

#include "psp/VelmoraFolders.h"

#include "contacts/JvSimpleXml.h"
#include "import/ImportRun.h"
#include "outlook/FolderTree.h"
#include "wizard/ShellDialogs.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

namespace Ui {
class TForm1;
}

namespace wizard {

class TfrmAbout;
class TfrmContactExistsDlg;

inline constexpr char16_t AppVersion[] = u"0.2.1";
// The caption of the error boxes for errors that reach a handler's edge.
inline constexpr char kApplicationTitle[] = "kvx_importer";

// The pages by index.
enum Page : int {
    pgWelcome = 0,
    pgTarget = 1,
    pgFolders = 2,
    pgPreferences = 3,
    pgProcess = 4,
    pgPreview = 5,
    pgSave = 6,
    pgCancelled = 7,
    pgFinished = 8,
};

// The target check of the file page: an existing file (not a folder) whose name, with
// only the ASCII letters upper-cased, is CONTACTS.XML.
bool IsContactsFileTarget(const QString& path);

// The file in folder that the save replaces: the one whose name is CONTACTS.XML in any
// ASCII letter case (that exact spelling first when several are there), else the path
// of a new CONTACTS.XML there.
QString ContactsFileIn(const QString& folder);

// Where a connected PSP keeps Velmora's files; empty texts when no PSP is connected.
struct PspPlaces {
    QString DataFolder;
    QString ContactsFile;
};
// Asked each time it matters, since a memory stick may be plugged in while the wizard runs.
using PspLocator = std::function<PspPlaces()>;
// The first Data folder found, and the first contacts file found in any of them.
PspPlaces PspPlacesOf(const std::vector<psp::VelmoraDataFolder>& found);
// The PSPs mounted on this machine.
PspPlaces ConnectedPsp();
// The user's home folder.
QString HomeStartFolder();

class TForm1 : public QDialog, public outlook::FolderPageView, public import::ImportView {
    Q_OBJECT
public:
    TForm1(ShellDialogs& shell, outlook::OutlookApplication& outlookApplication, QString homepage,
           QWidget* parent = nullptr, PspLocator psp = {});
    ~TForm1() override;

    // Event handlers. The widgets' signals reach them through Guarded; called directly,
    // they raise.
    void FormCreate();
    void FormClose();
    void btnNextClick();
    void btnPrevClick();
    void btnCancelClick();
    void UpdatePage();
    void rdAppendClick();
    void edtXMLFileChange();
    void btnBrowseClick();
    void Label5Click();
    void Label6Click();
    void Label9Click();
    void Label10Click();
    void btnCheckAllClick();
    void btnUncheckAllClick();
    void jvtvFoldersTreeClick();
    void jvtvFoldersTreeDblClick();
    void btnProcessClick();
    void Button1Click();
    void ShowGeneratedXml();

    Ui::TForm1& Controls() { return *ui; }
    TfrmContactExistsDlg& frmContactExistsDlg() { return *frmContactExistsDlg_; }
    TfrmAbout& frmAbout() { return *frmAbout_; }
    int CurrentPage() const;
    const std::string& ContactsFolder() const { return folderState_.ContactsFolder; }
    TJvSimpleXML& JvSimpleXML1() { return JvSimpleXML1_; }
    // The lines of mLog; an empty list when the memo holds none.
    QStringList LogLines() const;

    // FolderPageView
    bool NewFileMode() const override;
    std::string OpenDialogFileName() const override { return openDialogFileName_; }
    void SetNextEnabled(bool on) override;
    void SetCheckAllEnabled(bool on) override;
    void SetUncheckAllEnabled(bool on) override;
    void ShowErrorBox(const std::string& text, const std::string& caption) override;
    void CloseMainWindow() override;

    // ImportView
    bool AppendMode() const override;
    std::string XmlFileName() const override;
    bool AddNoEmails() const override;
    bool UseEmail() const override;
    outlook::CheckTree& FoldersTree() override;
    void ClearLog() override;
    void AddLogLine(const std::string& line) override;
    void SetProcessEnabled(bool on) override;
    void ShowInformationBox(const std::string& text, const std::string& caption) override;

public slots:
    // Esc is handled as a click on Cancel and the close box as a close, so the dialog's
    // own reject path has nothing to do.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Runs a handler; an error that escapes it is shown in the stop box captioned
    // kApplicationTitle and goes no further, so none crosses the event loop.
    template <typename Handler> void Guarded(Handler&& handler);
    void ConnectHandlers();
    void SetCurrentPage(int page);
    void SetHeaderVisible(bool on);
    void SetHeaderTexts(const char* bold, const char* regular);
    // The save step; true when the file was written.
    bool SaveContactsFile();
    // After the first build of the folders page: the files left out, then what was
    // left out of the files that did open.
    void ReportOpenFailures();
    void ReportWarnings();
    // Keeps the keyboard off Cancel when Next loses its enabled state under the focus.
    void MoveFocusIntoPage();
    // Radio buttons are one Tab stop, at the selected button.
    void UpdateRadioTabStops();
    // Fits every text to its control again; the window's layout must be final.
    void FitTexts();

    std::unique_ptr<Ui::TForm1> ui;
    ShellDialogs& shell_;
    outlook::OutlookApplication& OutlookApplication1_;
    TJvSimpleXML JvSimpleXML1_;
    outlook::FolderPageState folderState_;
    import::ImportState importState_;
    PspLocator psp_;
    std::string openDialogFileName_; // OpenDialog1's file name, in the file system's encoding
    int logLineCount_ = 0;
    TfrmContactExistsDlg* frmContactExistsDlg_ = nullptr;
    TfrmAbout* frmAbout_ = nullptr;
    std::unique_ptr<outlook::ContactFolderTree> folderTree_;
    std::unique_ptr<import::ImportRun> importRun_;
};

} // namespace wizard
