// The main window on Windows: header band, the nine wizard pages and the button bar as
// Win32 controls made from the form's generated table. It shows what the page logic
// (WizardLogic) tells it and forwards its controls' events there.
#pragma once

#include "ProgramInfo.h"
#include "wizard/logic/WizardLogic.h"
#include "wizard/win32/ContactExistsDlg.h"
#include "wizard/win32/FormWindow.h"
#include "wizard/win32/LineView.h"
#include "wizard/win32/TreeViewCheckTree.h"
#include "wizard/win32/Win32Dialogs.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace wizard::win32 {

inline constexpr wchar_t AppVersion[] = L"" KVX_VERSION;

class TForm1 : public FormWindow, public WizardView {
public:
    // runner: where the long steps run (WizardLogic); the program passes a thread of its own.
    TForm1(Win32Dialogs& dialogs, outlook::OutlookApplication& outlookApplication, std::wstring homepage,
           PspLocator psp = {}, std::unique_ptr<WorkRunner> runner = nullptr);
    ~TForm1() override;

    // The About button; the About box is the window's own business.
    void Button1Click();

    WizardLogic& Logic() { return *logic_; }
    Page CurrentPage() const { return logic_->CurrentPage(); }
    TfrmContactExistsDlg& frmContactExistsDlg() { return *frmContactExistsDlg_; }
    TfrmAbout& frmAbout() { return *frmAbout_; }
    // The lines of mLog, as the control holds them.
    std::vector<std::wstring> LogLines() const;
    bool Closed() const { return closed_; }
    // Over the folders tree while the data files open; they are no rows of the form.
    HWND ReadingText() const { return readingText_; }
    HWND ReadingBar() const { return readingBar_; }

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
    CheckTree& FoldersTree() override { return tree_; }
    void SetCheckAllEnabled(bool on) override;
    void SetUncheckAllEnabled(bool on) override;
    void SetAddNoEmails(bool on) override;
    void SetUseEmail(bool on) override;
    void SetProcessEnabled(bool on) override;
    void ClearLog() override;
    void AddLogLine(const std::string& ansi) override;
    void AddLogLines(const std::vector<std::string>& ansiLines) override;
    void ShowXml(const std::vector<std::string>& ansiLines) override;
    void AppendXml(const std::vector<std::string>& ansiLines) override;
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

protected:
    void OnCommand(const ControlDef& row, int code) override;
    void OnCancel() override;
    void OnClose() override;
    LRESULT OnNotify(const ControlDef& row, NMHDR& header) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;
    HBITMAP Picture(const ControlDef& row) const override;

private:
    // Runs the page logic's handlers bound to the control's event.
    void Dispatch(const char* control, ControlEvent event, const ControlInput& input = {});
    // Keeps the keyboard off Cancel when Next loses its enabled state under the focus.
    void MoveFocusIntoPage();
    // Enables or disables a control; the focus never stays on one that is disabled.
    void SetEnabled(const char* name, bool on);
    void PlacePages();
    bool Checked(const char* name) const;
    void SetChecked(const char* name, bool on);
    bool Usable(const char* name) const;
    // Runs the tasks posted so far, in order, on the window's thread.
    void RunPosted();
    void PlaceReading();
    // The log or the preview.
    LineView& View(const char* name) const;

    Win32Dialogs& dialogs_;
    TreeViewCheckTree tree_;
    HBITMAP picture_ = nullptr; // Image1 to Image3
    std::unique_ptr<TfrmContactExistsDlg> frmContactExistsDlg_;
    std::unique_ptr<TfrmAbout> frmAbout_;
    HWND readingText_ = nullptr;
    HWND readingBar_ = nullptr;
    bool reading_ = false;
    // Tasks posted from any thread; one window message stands for all that wait.
    std::mutex postedLock_;
    std::deque<std::function<void()>> posted_;
    bool messagePosted_ = false;
    // Last: it goes first, and with it the work that posts.
    std::unique_ptr<WizardLogic> logic_;
    Page page_ = Page::Welcome;
    bool header_ = false;
    int logLineCount_ = 0;
    bool appendMode_ = false;
    bool closed_ = false;
};

} // namespace wizard::win32
