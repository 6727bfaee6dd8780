// The Win32 main window on an in-memory Outlook with scripted dialogs, a private temporary
// folder, and the few moves the tests make through the real controls.
#pragma once

#include "ExampleContacts.h"
#include "PageFlowTable.h"
#include "ScriptedAnswers.h"
#include "fake/FakeOutlook.h"
#include "storedescription/StoreDescription.h"
#include "wizard/win32/Unit1.h"
#include "wizard/win32/Win32Text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace wizard::win32::test {

using kvxtest::kExampleStore;

struct ShownMessage {
    std::wstring Text, Caption;
    MsgIcon Icon;
    MsgButtons Buttons;
};

class ScriptedDialogs : public Win32Dialogs {
public:
    ModalResult MessageBox(HWND, const std::wstring& text, const std::wstring& caption, MsgIcon icon,
                           MsgButtons buttons) override {
        Messages.push_back({text, caption, icon, buttons});
        return kvxtest::AnswerMessageBox(YesNoAnswers, buttons, ToUtf8(text));
    }
    std::optional<std::wstring> OpenFile(HWND, const std::wstring& title, const std::wstring&,
                                         const std::wstring& fileName) override {
        OpenFileTitles.push_back(title);
        OpenFileNames.push_back(fileName);
        return OpenFileAnswers.Take("open-file dialog");
    }
    std::optional<std::wstring> BrowseForFolder(HWND, const std::wstring&, const std::wstring& initial) override {
        BrowserInitialFolders.push_back(initial);
        return FolderAnswers.Take("folder browser");
    }
    void OpenFolder(const std::wstring& path) override { OpenedFolders.push_back(path); }
    void OpenUrl(const std::wstring& url) override { OpenedUrls.push_back(url); }

    std::vector<ShownMessage> Messages;
    kvxtest::ScriptedAnswers<ModalResult> YesNoAnswers;
    kvxtest::ScriptedAnswers<std::optional<std::wstring>> OpenFileAnswers, FolderAnswers;
    std::vector<std::wstring> OpenFileTitles, OpenFileNames, BrowserInitialFolders, OpenedFolders, OpenedUrls;
};

// A fresh folder under the system's temporary folder, removed with its content.
class TempFolder {
public:
    TempFolder() {
        static int serial = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("kvx-win32-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path File(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<unreadable>";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class Win32Harness : public kvxtest::flow::Driver {
public:
    // The window over an Outlook of the test's own making instead of the in-memory one
    // (which holds store all the same); the maker may use the scripted dialogs and the
    // window's handle, once it exists.
    using OutlookMaker = std::function<std::unique_ptr<outlook::OutlookApplication>(Win32Harness&)>;

    explicit Win32Harness(const std::string& store = kExampleStore) : Win32Harness(store, nullptr) {}
    explicit Win32Harness(const OutlookMaker& make, const std::string& store = "") : Win32Harness(store, make) {}
    // The long steps on a thread of their own, as the program runs them; every move
    // waits for the step it starts to end, as the user does.
    struct Beside {};
    explicit Win32Harness(Beside, const std::string& store = kExampleStore)
        : Win32Harness(store, nullptr, MakeThreadRunner()) {}

    // Runs the window's messages until done() holds; false when it does not within the
    // time given.
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds within = std::chrono::milliseconds(30000)) {
        const auto end = std::chrono::steady_clock::now() + within;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            MSG msg{};
            if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
                continue;
            }
            if (msg.message == WM_QUIT)
                continue; // the window's close, seen through Closed()
            const HWND root = msg.hwnd != nullptr ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
            if (root == nullptr || !FormWindow::DialogMessage(root, msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        return true;
    }
    void Settle() {
        EXPECT_TRUE(PumpUntil([this] { return !form.Logic().Working(); })) << "a step never ended";
    }

    HWND Get(const char* name) { return form.Control(name); }
    void Click(const char* name) { SendMessageW(Get(name), BM_CLICK, 0, 0); }
    bool Enabled(const char* name) { return IsWindowEnabled(Get(name)) != FALSE; }
    void ClickIfUsable(const char* name) {
        if (Enabled(name) && Shown(name))
            Click(name);
    }
    bool Ticked(const char* name) { return SendMessageW(Get(name), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    std::wstring Text(const char* name) {
        wchar_t buffer[4096] = {};
        GetWindowTextW(Get(name), buffer, 4096);
        return buffer;
    }

    // Shown by its own style, whether or not the window around it shows.
    bool Shown(const char* name) { return (GetWindowLongW(Get(name), GWL_STYLE) & WS_VISIBLE) != 0; }

    // kvxtest::flow::Driver. A click reaches only a button that is enabled and shown.
    void Next() override {
        ClickIfUsable("btnNext");
        Settle();
    }
    void Prev() override {
        ClickIfUsable("btnPrev");
        Settle();
    }
    void Cancel() override {
        ClickIfUsable("btnCancel");
        Settle();
    }
    void Proceed() override {
        ClickIfUsable("btnProcess");
        Settle();
    }
    void UncheckAll() override { ClickIfUsable("btnUncheckAll"); }
    void ChooseExistingFile() override { ClickIfUsable("rdAppend"); }
    // Ticked as the user ticks them, so the window reports the change.
    void TickViewXml() override { Tick("cbViewXML"); }
    void TickShowFolderOnClose() override { Tick("cbShowFolderOnClose"); }
    void Tick(const char* name) {
        if (!Ticked(name))
            Click(name);
    }
    void AnswerFolder(bool chooseScratch) override {
        dialogs.FolderAnswers.push_back(chooseScratch ? std::optional<std::wstring>(temp.Path().native())
                                                      : std::nullopt);
    }
    void AnswerYesNo(ModalResult answer) override { dialogs.YesNoAnswers.push_back(answer); }
    kvxtest::flow::Shown State() override {
        Settle();
        kvxtest::flow::Shown s;
        s.Page = form.CurrentPage();
        s.Open = !form.Closed();
        // The band itself is painted by the window; its texts show with it.
        s.Header = Shown("lblhdrboldtext") && Shown("lblhdrtext");
        s.Bold = ToUtf8(Text("lblhdrboldtext"));
        s.Regular = ToUtf8(Text("lblhdrtext"));
        s.PrevEnabled = Enabled("btnPrev");
        s.PrevVisible = Shown("btnPrev");
        s.NextEnabled = Enabled("btnNext");
        s.NextVisible = Shown("btnNext");
        s.NextCaption = ToUtf8(Text("btnNext"));
        s.CancelCaption = ToUtf8(Text("btnCancel"));
        s.ProcessEnabled = Enabled("btnProcess");
        for (const std::wstring& line : form.LogLines())
            s.Log.push_back(ToUtf8(line));
        // The preview breaks lines with CR LF, as the edit control does.
        for (const wchar_t c : Text("mXML"))
            if (c != L'\r')
                s.Preview += ToUtf8(std::wstring(1, c));
        return s;
    }
    std::filesystem::path ScratchFolder() override { return temp.Path(); }
    std::filesystem::path ContactsFolder() override { return form.Logic().ContactsFolder(); }
    std::vector<std::filesystem::path> OpenedFolders() override {
        return {dialogs.OpenedFolders.begin(), dialogs.OpenedFolders.end()};
    }
    std::vector<std::string> ErrorBoxes() override {
        std::vector<std::string> boxes;
        for (const ShownMessage& m : dialogs.Messages)
            if (m.Icon == MsgIcon::Error)
                boxes.push_back(ToUtf8(m.Text));
        return boxes;
    }

    ScriptedDialogs dialogs;
    outlook::fake::FakeOutlook outlook;
    std::unique_ptr<outlook::OutlookApplication> made;
    TForm1 form;
    TempFolder temp;

private:
    Win32Harness(const std::string& store, const OutlookMaker& make, std::unique_ptr<WorkRunner> runner = nullptr)
        : outlook(outlook::fake::ParseOutlookDescription(store)), made(make ? make(*this) : nullptr),
          form(dialogs, made ? *made : outlook, L"https://homepage.test/kvx", {}, std::move(runner)) {
        // A window closed by an earlier test left its quit message, which would end any
        // modal loop at once.
        MSG quit{};
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        ShowWindow(form.Handle(), SW_SHOWNOACTIVATE);
    }
};

// Answers modal windows from a thread timer, which the modal loop dispatches: each tick
// that finds `window` showing with the focus inside it runs the next action on it (keys go
// where the focus is, and Wine may settle the focus a moment after the window shows). A
// window still showing 20 s after the last action is closed, with a failure, so that a
// lost answer fails the test instead of hanging it.
class ModalScript {
public:
    using Action = std::function<void()>;

    ModalScript(HWND window, std::vector<Action> actions) : window_(window), actions_(std::move(actions)) {
        current_ = this;
        last_ = GetTickCount64();
        timer_ = SetTimer(nullptr, 0, 5, &ModalScript::Tick);
    }
    ~ModalScript() {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    std::size_t Done() const { return next_; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        ModalScript* self = current_;
        if (self == nullptr || !IsWindowVisible(self->window_))
            return;
        const HWND focus = GetFocus();
        const bool focused = focus == self->window_ || IsChild(self->window_, focus);
        if (self->next_ < self->actions_.size() && focused) {
            self->last_ = GetTickCount64();
            self->actions_[self->next_++]();
        } else if (GetTickCount64() - self->last_ > 20000) {
            ADD_FAILURE() << "the modal window still shows after " << self->next_ << " of " << self->actions_.size()
                          << " scripted actions" << (focused ? "" : ", without the focus");
            self->last_ = GetTickCount64();
            SendMessageW(self->window_, WM_CLOSE, 0, 0);
        }
    }

    static inline ModalScript* current_ = nullptr;
    HWND window_;
    std::vector<Action> actions_;
    std::size_t next_ = 0;
    ULONGLONG last_ = 0;
    UINT_PTR timer_ = 0;
};

} // namespace wizard::win32::test
