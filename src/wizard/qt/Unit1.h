// The main window: header band, the nine wizard pages and the button bar. It shows what
// the page logic (WizardLogic) tells it and forwards its controls' events there.
#pragma once

#include "ProgramInfo.h"
#include "wizard/logic/WizardLogic.h"
#include "wizard/qt/ShellDialogs.h"

#include <QDialog>
#include <QStringList>

#include <memory>
#include <string>

namespace Ui {
class TForm1;
}

class QLabel;
class QProgressBar;

namespace wizard {

class TfrmAbout;
class TfrmContactExistsDlg;

inline constexpr char16_t AppVersion[] = u"" KVX_VERSION;

// The file the save step writes into folder, for QString paths.
QString ContactsFileIn(const QString& folder);

class TForm1 : public QDialog, public WizardView {
    Q_OBJECT
public:
    // runner: where the long steps run (WizardLogic); the program passes MakeThreadRunner().
    TForm1(ShellDialogs& shell, outlook::OutlookApplication& outlookApplication, QString homepage,
           QWidget* parent = nullptr, PspLocator psp = {}, std::unique_ptr<WorkRunner> runner = nullptr);
    ~TForm1() override;

    // The About button; the About box is the window's own business.
    void Button1Click();

    Ui::TForm1& Controls() { return *ui; }
    TfrmContactExistsDlg& frmContactExistsDlg() { return *frmContactExistsDlg_; }
    TfrmAbout& frmAbout() { return *frmAbout_; }
    WizardLogic& Logic() { return *logic_; }
    Page CurrentPage() const { return logic_->CurrentPage(); }
    const std::filesystem::path& ContactsFolder() const { return logic_->ContactsFolder(); }
    // The lines of mLog; an empty list when the memo holds none.
    QStringList LogLines() const;

    // WizardView
    void ShowPage(Page page) override;
    void SetHeaderVisible(bool on) override;
    void SetHeaderTexts(const std::string& bold, const std::string& regular) override;
    void SetPrevEnabled(bool on) override;
    void SetPrevVisible(bool on) override;
    void SetNextEnabled(bool on) override;
    void SetNextVisible(bool on) override;
    void SetNextCaption(const std::string& caption) override;
    void SetCancelCaption(const std::string& caption) override;
    void SetAppendMode(bool append) override;
    void SetXmlFileText(const std::filesystem::path& path) override;
    void SetFileControlsEnabled(bool on) override;
    CheckTree& FoldersTree() override;
    void SetCheckAllEnabled(bool on) override;
    void SetUncheckAllEnabled(bool on) override;
    void SetAddNoEmails(bool on) override;
    void SetUseEmail(bool on) override;
    void SetProcessEnabled(bool on) override;
    void ClearLog() override;
    void AddLogLine(const std::string& ansi) override;
    void ShowXml(const std::vector<std::string>& ansiLines) override;
    void AppendXml(const std::vector<std::string>& ansiLines) override;
    void AddLogLines(const std::vector<std::string>& ansiLines) override;
    void Post(std::function<void()> task) override;
    void ShowReading(const std::string& file, std::uint64_t done) override;
    void HideReading() override;
    ModalResult MessageBox(const std::string& text, const std::string& caption, MsgIcon icon,
                           MsgButtons buttons) override;
    std::optional<std::filesystem::path> OpenFile(const OpenFileRequest& request) override;
    std::optional<std::filesystem::path> BrowseForFolder(const std::string& title,
                                                         const std::filesystem::path& initialFolder) override;
    void OpenFolder(const std::filesystem::path& path) override;
    importer::DuplicateReply AskDuplicate(const std::string& ansiMessage) override;
    void ClearApplyForAll() override;
    void CloseWindow() override;

public slots:
    // Esc is handled as a click on Cancel and the close box as a close, so the dialog's
    // own reject path has nothing to do.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Binds the controls to the page logic's handlers by their object names.
    void ConnectHandlers();
    QWidget* ControlNamed(const char* name);
    // Keeps the keyboard off Cancel when Next loses its enabled state under the focus.
    void MoveFocusIntoPage();
    // Radio buttons are one Tab stop, at the selected button.
    void UpdateRadioTabStops();
    // Fits every text to its control again; the window's layout must be final.
    void FitTexts();

    std::unique_ptr<Ui::TForm1> ui;
    ShellDialogs& shell_;
    int logLineCount_ = 0;
    // Over the folders tree while the data files open.
    QLabel* readingText_ = nullptr;
    QProgressBar* readingBar_ = nullptr;
    TfrmContactExistsDlg* frmContactExistsDlg_ = nullptr;
    TfrmAbout* frmAbout_ = nullptr;
    std::unique_ptr<WizardLogic> logic_;
};

} // namespace wizard
