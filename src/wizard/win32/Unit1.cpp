#include "wizard/win32/Unit1.h"

#include "wizard/win32/Picture.h"
#include "wizard/win32/Unit1Table.h"
#include "wizard/win32/Win32Text.h"

#include <commctrl.h>

#include <cstring>
#include <exception>
#include <stdexcept>

namespace wizard::win32 {

namespace {

// Posted from a click in the tree: the tick changes only after the click's notification.
constexpr UINT kTreeClicked = WM_APP + 1;
// Posted when tasks wait in the window's queue (Post).
constexpr UINT kRunPosted = WM_APP + 2;
// Runs the waiting tasks after the input that came first.
constexpr UINT_PTR kRunPostedTimer = 1;

bool Named(const ControlDef& row, const char* name) {
    return std::strcmp(row.Name, name) == 0;
}

} // namespace

TForm1::TForm1(Win32Dialogs& dialogs, outlook::OutlookApplication& outlookApplication, std::wstring homepage,
               PspLocator psp, std::unique_ptr<WorkRunner> runner)
    : FormWindow(kTForm1, nullptr, true), dialogs_(dialogs), tree_(Control("jvtvFoldersTree")) {
    // The first page shows no header band; hidden before anything is drawn, the band's
    // empty labels never flash over the page.
    SetHeaderVisible(false);
    picture_ = DecodePicture(kWizardJpeg, kWizardJpegSize);
    // Created after the main window and kept hidden until needed.
    frmContactExistsDlg_ = std::make_unique<TfrmContactExistsDlg>(Handle());
    frmAbout_ = std::make_unique<TfrmAbout>(Handle(), dialogs_, std::move(homepage));

    // The reading shows over the tree, which stays empty until the data files are open.
    INITCOMMONCONTROLSEX progress{sizeof progress, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&progress);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    readingText_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_CLIPSIBLINGS | SS_CENTER | SS_NOPREFIX, 0, 0, 0, 0,
                                   Handle(), nullptr, instance, nullptr);
    // The total is not known before the end.
    readingBar_ = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_CLIPSIBLINGS | PBS_MARQUEE, 0, 0, 0, 0,
                                  Handle(), nullptr, instance, nullptr);
    SendMessageW(readingText_, WM_SETFONT, SendMessageW(Control("jvtvFoldersTree"), WM_GETFONT, 0, 0), FALSE);

    logic_ = std::make_unique<WizardLogic>(*this, outlookApplication, std::move(psp), std::move(runner));
    logic_->FormCreate();
}

TForm1::~TForm1() {
    // The work ends before the window it reports to; what it posted and was not run yet
    // is dropped with the queue.
    logic_.reset();
    {
        std::lock_guard<std::mutex> hold(postedLock_);
        posted_.clear();
    }
    if (picture_ != nullptr)
        DeleteObject(picture_);
}

HBITMAP TForm1::Picture(const ControlDef& row) const {
    return std::strcmp(row.Class, "ImageView") == 0 ? picture_ : nullptr;
}

void TForm1::Dispatch(const char* control, ControlEvent event, const ControlInput& input) {
    for (const EventBinding* binding : WizardLogic::BindingsOf(control, event))
        logic_->Dispatch(*binding, input);
}

bool TForm1::Usable(const char* name) const {
    return FormWindow::Usable(Control(name));
}

bool TForm1::Checked(const char* name) const {
    return SendMessageW(Control(name), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TForm1::SetChecked(const char* name, bool on) {
    SendMessageW(Control(name), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TForm1::OnCommand(const ControlDef& row, int code) {
    // A button's BN_CLICKED and a label's STN_CLICKED are the same code.
    static_assert(BN_CLICKED == STN_CLICKED);
    if (code == EN_CHANGE) {
        // Every line added to the log changes it too; its text is read only for a handler.
        for (const EventBinding* binding : WizardLogic::BindingsOf(row.Name, ControlEvent::Change))
            logic_->Dispatch(*binding, {false, ToUtf8(Text(Control(row.Name)))});
        return;
    }
    if (code != BN_CLICKED)
        return;
    if (Named(row, "Button1")) {
        logic_->Guarded([this] { Button1Click(); });
    } else if (Named(row, "rdNew") || Named(row, "rdAppend")) {
        SetAppendMode(Named(row, "rdAppend"));
    } else if (std::strcmp(row.Base, "QCheckBox") == 0) {
        Dispatch(row.Name, ControlEvent::Toggle, {Checked(row.Name), {}});
    } else if (!Named(row, "btnNext") || Usable("btnNext")) {
        // The dialog manager's Enter arrives here even while Next is hidden or disabled.
        Dispatch(row.Name, ControlEvent::Click);
    }
}

void TForm1::OnCancel() {
    // Esc is a click on Cancel, while Cancel can be clicked.
    if (Usable("btnCancel"))
        Dispatch("btnCancel", ControlEvent::Click);
}

void TForm1::OnClose() {
    if (closed_)
        return;
    closed_ = true;
    logic_->Guarded([this] { logic_->FormClose(); });
    ShowWindow(Handle(), SW_HIDE);
    PostQuitMessage(0);
}

LRESULT TForm1::OnNotify(const ControlDef& row, NMHDR& header) {
    if (Named(row, "jvtvFoldersTree")) {
        const bool space = header.code == TVN_KEYDOWN && reinterpret_cast<NMTVKEYDOWN&>(header).wVKey == VK_SPACE;
        if (header.code == NM_CLICK || space)
            PostMessageW(Handle(), kTreeClicked, 0, 0);
    }
    return 0;
}

bool TForm1::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) {
    // The reading's text lies on the empty tree, so it takes the tree's colours.
    if (message == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lParam) == readingText_) {
        const auto dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        result = reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
        return true;
    }
    if (message == kRunPosted || (message == WM_TIMER && wParam == kRunPostedTimer)) {
        // The loop takes a posted message before input and painting, so work that always
        // has more to show would leave the window unpainted and deaf to the user until it
        // ended. Waiting input goes first (a timer's message comes after it), and the
        // window paints what changed before the tasks run.
        if (message == kRunPosted && HIWORD(GetQueueStatus(QS_INPUT)) != 0 &&
            SetTimer(Handle(), kRunPostedTimer, USER_TIMER_MINIMUM, nullptr) != 0) {
            result = TRUE;
            return true;
        }
        if (message == WM_TIMER)
            KillTimer(Handle(), kRunPostedTimer);
        RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        RunPosted();
        result = TRUE;
        return true;
    }
    if (message != kTreeClicked)
        return false;
    Dispatch("jvtvFoldersTree", ControlEvent::Click);
    result = TRUE;
    return true;
}

// ---- Work beside the window ----------------------------------------------------------------

void TForm1::Post(std::function<void()> task) {
    std::lock_guard<std::mutex> hold(postedLock_);
    posted_.push_back(std::move(task));
    // One message at a time: a busy run posts far more often than the message queue's
    // limit would allow.
    if (!messagePosted_)
        messagePosted_ = PostMessageW(Handle(), kRunPosted, 0, 0) != FALSE;
}

void TForm1::RunPosted() {
    std::size_t count = 0;
    {
        std::lock_guard<std::mutex> hold(postedLock_);
        messagePosted_ = false;
        count = posted_.size();
    }
    // Only what waits now: tasks posted while these run wait for the next message, before
    // which the window paints and takes waiting input (OnMessage). A task that shows a
    // modal window lets the ones after it run from the modal loop, still in order, as they
    // are taken one by one.
    for (; count > 0; --count) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> hold(postedLock_);
            if (posted_.empty())
                return;
            task = std::move(posted_.front());
            posted_.pop_front();
        }
        task();
    }
    std::lock_guard<std::mutex> hold(postedLock_);
    if (!posted_.empty() && !messagePosted_)
        messagePosted_ = PostMessageW(Handle(), kRunPosted, 0, 0) != FALSE;
}

void TForm1::PlaceReading() {
    RECT tree{};
    GetWindowRect(Control("jvtvFoldersTree"), &tree);
    MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&tree), 2);
    const int width = tree.right - tree.left;
    const int middle = tree.top + (tree.bottom - tree.top) / 2;
    SetWindowPos(readingText_, HWND_TOP, tree.left + 8, middle - 40, width - 16, 34, SWP_NOACTIVATE);
    SetWindowPos(readingBar_, HWND_TOP, tree.left + 24, middle + 2, width - 48, 16, SWP_NOACTIVATE);
}

void TForm1::ShowReading(const std::string& file, std::uint64_t done) {
    std::wstring text = L"Opening the contacts...";
    if (!file.empty()) {
        text = L"Reading " + std::filesystem::path(FromUtf8(file)).filename().native();
        if (done > 0)
            text += L"\r\n" + GroupedCount(done) + L" folders and items read";
    }
    SetWindowTextW(readingText_, text.c_str());
    if (!reading_) {
        reading_ = true;
        PlaceReading();
        SendMessageW(readingBar_, PBM_SETMARQUEE, TRUE, 30);
    }
    const int show = page_ == Page::Folders ? SW_SHOWNA : SW_HIDE;
    ShowWindow(readingText_, show);
    ShowWindow(readingBar_, show);
}

void TForm1::HideReading() {
    reading_ = false;
    SendMessageW(readingBar_, PBM_SETMARQUEE, FALSE, 0);
    ShowWindow(readingText_, SW_HIDE);
    ShowWindow(readingBar_, SW_HIDE);
}

void TForm1::Button1Click() {
    if (!frmAbout_->VersionShown) {
        const HWND version = frmAbout_->Control("lblVersion");
        const std::wstring text = std::wstring(L"Version ") + AppVersion;
        SetWindowTextW(version, text.c_str());
        // Sized to its text, as the label's autosize would.
        const HDC dc = GetDC(version);
        const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(version, WM_GETFONT, 0, 0)));
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(version, dc);
        SetWindowPos(version, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        frmAbout_->VersionShown = true;
    }
    frmAbout_->ShowModal();
}

// ---- What the page logic shows ------------------------------------------------------------

void TForm1::PlacePages() {
    const ControlDef& pages = *Form().Find("PageControl1");
    const ControlDef& bevel = *Form().Find("Bevel3");
    const ControlDef& band = *Form().Find("pnlHeader");
    // Without the band, the separator and the page area move up by its height.
    const int shift = header_ ? 0 : band.Height;
    MoveControl(bevel, bevel.X, bevel.Y - shift);
    for (const ControlDef& row : Form())
        if (row.Page >= 0 && !row.Container)
            MoveControl(row, pages.X + row.X, pages.Y - shift + row.Y);
}

void TForm1::ShowPage(Page page) {
    page_ = page;
    for (const ControlDef& row : Form())
        if (row.Page >= 0 && !row.Container)
            ShowWindow(Control(row.Name), row.Page == static_cast<int>(page) ? SW_SHOWNA : SW_HIDE);
    const int reading = reading_ && page == Page::Folders ? SW_SHOWNA : SW_HIDE;
    ShowWindow(readingText_, reading);
    ShowWindow(readingBar_, reading);
    // A hidden control keeps no keyboard focus.
    const HWND focus = GetFocus();
    if (focus != nullptr && IsChild(Handle(), focus) && !FormWindow::Usable(focus))
        MoveFocusIntoPage();
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TForm1::SetHeaderVisible(bool on) {
    header_ = on;
    for (const char* name : {"Shape1", "lblhdrboldtext", "lblhdrtext"})
        ShowWindow(Control(name), on ? SW_SHOWNA : SW_HIDE);
    PlacePages();
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TForm1::SetHeaderTexts(const std::string& bold, const std::string& regular) {
    SetText("lblhdrboldtext", FromUtf8(bold));
    SetText("lblhdrtext", FromUtf8(regular));
    // Each page brings its own header texts, measured afresh.
    FitText(*Form().Find("lblhdrboldtext"));
    FitText(*Form().Find("lblhdrtext"));
}

void TForm1::SetEnabled(const char* name, bool on) {
    const HWND control = Control(name);
    if (!on)
        LeaveControl(control);
    EnableWindow(control, on);
}

void TForm1::SetPrevEnabled(bool on) {
    SetEnabled("btnPrev", on);
}

void TForm1::SetPrevVisible(bool on) {
    if (!on)
        LeaveControl(Control("btnPrev"));
    ShowWindow(Control("btnPrev"), on ? SW_SHOWNA : SW_HIDE);
}

void TForm1::SetNextEnabled(bool on) {
    // Disabling the focused Next would hand the focus on to Cancel, where the user's next
    // Enter would end the wizard; it goes into the page instead.
    if (!on && GetFocus() == Control("btnNext"))
        MoveFocusIntoPage();
    EnableWindow(Control("btnNext"), on);
}

void TForm1::MoveFocusIntoPage() {
    HWND target = FirstTabStop([this](const ControlDef& row) { return row.Page == static_cast<int>(page_); });
    // A page without any control: the bar's first button, which never ends the wizard.
    if (target == nullptr)
        target = Control("Button1");
    SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
}

void TForm1::SetNextVisible(bool on) {
    if (!on && GetFocus() == Control("btnNext"))
        MoveFocusIntoPage();
    ShowWindow(Control("btnNext"), on ? SW_SHOWNA : SW_HIDE);
}

void TForm1::SetNextCaption(const std::string& caption) {
    SetText("btnNext", FromUtf8(caption));
}

void TForm1::SetCancelCaption(const std::string& caption) {
    SetText("btnCancel", FromUtf8(caption));
}

void TForm1::SetAppendMode(bool append) {
    const bool changed = append != appendMode_;
    appendMode_ = append;
    SetChecked("rdAppend", append);
    SetChecked("rdNew", !append);
    // Tab enters the group at the selected button.
    for (const char* name : {"rdNew", "rdAppend"}) {
        const HWND radio = Control(name);
        const LONG_PTR style = GetWindowLongPtrW(radio, GWL_STYLE);
        const bool stop = (std::strcmp(name, "rdAppend") == 0) == append;
        SetWindowLongPtrW(radio, GWL_STYLE, stop ? style | WS_TABSTOP : style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    }
    if (changed)
        Dispatch(append ? "rdAppend" : "rdNew", ControlEvent::Toggle, {true, {}});
}

void TForm1::SetXmlFileText(const std::filesystem::path& path) {
    // The edit control reports a change even for the same text; the logic must not see one.
    const std::wstring& text = path.native();
    if (text != Text(Control("edtXMLFile")))
        SetText("edtXMLFile", text);
}

void TForm1::SetFileControlsEnabled(bool on) {
    // The button first: the focus on the box would otherwise move on to it.
    SetEnabled("btnBrowse", on);
    SetEnabled("edtXMLFile", on);
}

void TForm1::SetCheckAllEnabled(bool on) {
    SetEnabled("btnCheckAll", on);
}

void TForm1::SetUncheckAllEnabled(bool on) {
    SetEnabled("btnUncheckAll", on);
}

void TForm1::SetAddNoEmails(bool on) {
    SetChecked("cbAddNoEmails", on);
}

void TForm1::SetUseEmail(bool on) {
    SetChecked("cbUseEmail", on);
}

void TForm1::SetProcessEnabled(bool on) {
    SetEnabled("btnProcess", on);
}

void TForm1::ClearLog() {
    SetText("mLog", L"");
    logLineCount_ = 0;
}

void TForm1::AddLogLine(const std::string& ansi) {
    AddLogLines({ansi});
}

void TForm1::AddLogLines(const std::vector<std::string>& ansiLines) {
    if (ansiLines.empty())
        return;
    LineView& log = View("mLog");
    std::wstring text;
    for (const std::string& ansi : ansiLines) {
        if (logLineCount_ > 0)
            text += L"\r\n";
        text += FromAnsi(ansi);
        ++logLineCount_;
    }
    // Like a console, the log follows its end unless the user has scrolled up to read.
    log.Append(text, log.ShowsEnd());
}

std::vector<std::wstring> TForm1::LogLines() const {
    std::vector<std::wstring> lines;
    const LineView& log = View("mLog");
    for (std::size_t i = 0; logLineCount_ > 0 && i < log.LineCount(); ++i)
        lines.emplace_back(log.Line(i));
    return lines;
}

void TForm1::ShowXml(const std::vector<std::string>& ansiLines) {
    std::wstring text;
    for (std::size_t i = 0; i < ansiLines.size(); ++i)
        text += (i > 0 ? L"\r\n" : L"") + FromAnsi(ansiLines[i]);
    SetText("mXML", text);
}

void TForm1::AppendXml(const std::vector<std::string>& ansiLines) {
    std::wstring text;
    for (const std::string& line : ansiLines)
        text += L"\r\n" + FromAnsi(line);
    // The view stays where the user reads.
    View("mXML").Append(text, false);
}

LineView& TForm1::View(const char* name) const {
    LineView* view = LineView::Of(Control(name));
    if (view == nullptr)
        throw std::logic_error(std::string(name) + " is no line view");
    return *view;
}

ModalResult TForm1::MessageBox(const std::string& text, const std::string& caption, MsgIcon icon, MsgButtons buttons) {
    return dialogs_.MessageBox(Handle(), FromUtf8(text), FromUtf8(caption), icon, buttons);
}

std::optional<std::filesystem::path> TForm1::OpenFile(const OpenFileRequest& request) {
    const std::optional<std::wstring> chosen =
        dialogs_.OpenFile(Handle(), FromUtf8(request.Title), FromUtf8(request.Filter), request.FileName.native());
    if (!chosen)
        return std::nullopt;
    return std::filesystem::path(*chosen);
}

std::optional<std::filesystem::path> TForm1::BrowseForFolder(const std::string& title,
                                                             const std::filesystem::path& initialFolder) {
    const std::optional<std::wstring> chosen =
        dialogs_.BrowseForFolder(Handle(), FromUtf8(title), initialFolder.native());
    if (!chosen)
        return std::nullopt;
    return std::filesystem::path(*chosen);
}

void TForm1::OpenFolder(const std::filesystem::path& path) {
    dialogs_.OpenFolder(path.native());
}

importer::DuplicateReply TForm1::AskDuplicate(const std::string& ansiMessage) {
    return frmContactExistsDlg_->Ask(ansiMessage);
}

void TForm1::ClearApplyForAll() {
    frmContactExistsDlg_->ClearApplyForAll();
}

void TForm1::CloseWindow() {
    OnClose();
}

} // namespace wizard::win32
