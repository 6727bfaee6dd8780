// The main window: header band, the nine wizard pages and the button bar. It shows what
// the page logic (WizardLogic) tells it and forwards its controls' events there.
#pragma once

#include "ProgramInfo.h"
#include "wizard/ShellDialogs.h"
#include "wizard/logic/WizardLogic.h"

#include <QDialog>
#include <QStringList>

#include <memory>
#include <string>

namespace Ui {
class TForm1;
}

namespace wizard {

class TfrmAbout;
class TfrmContactExistsDlg;

inline constexpr char16_t AppVersion[] = u"" KVX_VERSION;

// The file-system checks of the target and save pages, for QString paths.
bool IsContactsFileTarget(const QString& path);
QString ContactsFileIn(const QString& folder);

class TForm1 : public QDialog, public WizardView {
    Q_OBJECT
public:
    TForm1(ShellDialogs& shell, outlook::OutlookApplication& outlookApplication, QString homepage,
           QWidget* parent = nullptr, PspLocator psp = {});
    ~TForm1() override;

    // The About button; the About box is the window's own business.
    void Button1Click();

    Ui::TForm1& Controls() { return *ui; }
    TfrmContactExistsDlg& frmContactExistsDlg() { return *frmContactExistsDlg_; }
    TfrmAbout& frmAbout() { return *frmAbout_; }
    WizardLogic& Logic() { return *logic_; }
    int CurrentPage() const { return logic_->CurrentPage(); }
    const std::string& ContactsFolder() const { return logic_->ContactsFolder(); }
    TJvSimpleXML& JvSimpleXML1() { return logic_->Document(); }
    // The lines of mLog; an empty list when the memo holds none.
    QStringList LogLines() const;

    // WizardView
    void ShowPage(int page) override;
    void SetHeaderVisible(bool on) override;
    void SetHeaderTexts(const std::string& bold, const std::string& regular) override;
    void SetPrevEnabled(bool on) override;
    void SetPrevVisible(bool on) override;
    void SetNextEnabled(bool on) override;
    void SetNextVisible(bool on) override;
    void SetNextCaption(const std::string& caption) override;
    void SetCancelCaption(const std::string& caption) override;
    bool AppendMode() const override;
    void SetAppendMode(bool append) override;
    std::string XmlFileText() const override;
    void SetXmlFileText(const std::string& path) override;
    void SetFileControlsEnabled(bool on) override;
    outlook::CheckTree& FoldersTree() override;
    void SetCheckAllEnabled(bool on) override;
    void SetUncheckAllEnabled(bool on) override;
    bool AddNoEmails() const override;
    void SetAddNoEmails(bool on) override;
    bool UseEmail() const override;
    void SetUseEmail(bool on) override;
    void SetProcessEnabled(bool on) override;
    void ClearLog() override;
    void AddLogLine(const std::string& ansi) override;
    bool ViewXml() const override;
    void ShowXml(const std::vector<std::string>& ansiLines) override;
    bool ShowFolderOnClose() const override;
    int MessageBox(const std::string& text, const std::string& caption, MsgIcon icon, MsgButtons buttons) override;
    std::optional<std::string> OpenFile(const OpenFileRequest& request) override;
    std::optional<std::string> BrowseForFolder(const std::string& title, const std::string& initialFolder) override;
    void OpenFolder(const std::string& path) override;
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
    // Runs a handler; an error that escapes it is shown in the stop box captioned
    // kApplicationTitle and goes no further, so none crosses the event loop.
    template <typename Handler> void Guarded(Handler&& handler);
    void ConnectHandlers();
    // Keeps the keyboard off Cancel when Next loses its enabled state under the focus.
    void MoveFocusIntoPage();
    // Radio buttons are one Tab stop, at the selected button.
    void UpdateRadioTabStops();
    // Fits every text to its control again; the window's layout must be final.
    void FitTexts();

    std::unique_ptr<Ui::TForm1> ui;
    ShellDialogs& shell_;
    int logLineCount_ = 0;
    TfrmContactExistsDlg* frmContactExistsDlg_ = nullptr;
    TfrmAbout* frmAbout_ = nullptr;
    std::unique_ptr<WizardLogic> logic_;
};

} // namespace wizard
