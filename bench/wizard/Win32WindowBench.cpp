// How the wizard's Win32 window answers under Wine while its long steps run beside it: the
// longest time its message loop goes without running while a data file of 100,000 mails
// beside 100 contacts opens, and during the import of 100,000 contacts from a vCard file,
// their preview and their save; and the import's wall time in the window against
// kvx-import.exe's on the same file, started from here after the window's run.
//
// The same inputs and figures as the Qt window's benchmark (WindowBench.cpp). A plain
// program: each figure is one pass through the window.
#include "WindowInputs.h"
#include "wizard/logic/WorkBeside.h"
#include "wizard/win32/Unit1.h"

#include "outlook/files/DataFiles.h"

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using wizard::win32::TForm1;

constexpr int kContacts = bench::kWindowContacts;
constexpr int kMails = bench::kWindowMails;
constexpr double kTargetMs = 100;
// As long as the Qt benchmark waits for a step.
constexpr auto kStepDeadline = std::chrono::minutes(10);

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The user who moves the wizard forward at every question: Yes and OK to every box, the
// given folder to the folder browser, no file picked.
class ForwardDialogs : public wizard::win32::Win32Dialogs {
public:
    explicit ForwardDialogs(std::wstring folder) : folder_(std::move(folder)) {}
    wizard::ModalResult MessageBox(HWND, const std::wstring&, const std::wstring&, wizard::MsgIcon,
                                   wizard::MsgButtons buttons) override {
        return buttons == wizard::MsgButtons::YesNo ? wizard::ModalResult::Yes : wizard::ModalResult::Ok;
    }
    std::optional<std::wstring> OpenFile(HWND, const std::wstring&, const std::wstring&, const std::wstring&) override {
        return std::nullopt;
    }
    std::optional<std::wstring> BrowseForFolder(HWND, const std::wstring&, const std::wstring&) override {
        return folder_;
    }
    void OpenFolder(const std::wstring&) override {}
    void OpenUrl(const std::wstring&) override {}

private:
    std::wstring folder_;
};

// The window's message loop, as the program runs it, noting the longest time between two
// returns to it while armed: the longest single message's handling, or the click that
// follows the arming, which is handled before the loop runs again. Time spent waiting
// for a message is the loop's own, answering.
class Pump {
public:
    // Runs messages until done() holds; false when it does not within `within`.
    bool Until(const std::function<bool()>& done, Clock::duration within) {
        const auto end = Clock::now() + within;
        for (;;) {
            Returned();
            if (done())
                return true;
            if (Clock::now() >= end)
                return false;
            MSG msg{};
            if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
                last_ = Clock::now();
                continue;
            }
            current_ = msg.message;
            if (msg.message == WM_QUIT)
                continue; // the window's close
            const HWND root = msg.hwnd != nullptr ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
            if (root == nullptr || !wizard::win32::FormWindow::DialogMessage(root, msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
    // Whatever waits in the queue now is handled before the measure starts.
    void Settle() {
        MSG msg{};
        Until([&msg] { return !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); }, kStepDeadline);
    }
    void Arm() {
        Settle();
        last_ = Clock::now();
        longest_ = {};
        longestMessage_ = 0;
        current_ = 0; // the click
        armed_ = true;
    }
    double StopMs() {
        armed_ = false;
        return Ms(longest_);
    }
    // The message whose handling took the longest; 0 for the click after the arming.
    UINT LongestMessage() const { return longestMessage_; }

private:
    void Returned() {
        const auto now = Clock::now();
        if (armed_ && now - last_ > longest_) {
            longest_ = now - last_;
            longestMessage_ = current_;
        }
        last_ = now;
    }

    bool armed_ = false;
    Clock::time_point last_;
    Clock::duration longest_{};
    UINT current_ = 0, longestMessage_ = 0;
};

struct Figure {
    double Ms = 0;
    UINT Message = 0;
    bool Ended = true;
};

struct Figures {
    Figure Open, Import, Preview, Save;
    double ImportWallMs = 0;
};

// How far through the window a pass goes.
enum class Pass { Open, PreviewAndSave, SaveOnly };

void Click(TForm1& form, const char* name) {
    SendMessageW(form.Control(name), BM_CLICK, 0, 0);
}

// Clicks the control and runs the window until the step that the click starts has ended,
// or for 10 minutes, after which the figure is what the step has shown so far.
Figure Step(TForm1& form, Pump& pump, const char* control) {
    pump.Arm();
    Click(form, control);
    const bool ended = pump.Until([&form] { return !form.Logic().Working(); }, kStepDeadline);
    const double ms = pump.StopMs();
    return {ms, pump.LongestMessage(), ended};
}

void MustEnd(const Figure& f, const char* step) {
    if (!f.Ended)
        throw std::runtime_error(std::string(step) + " did not end within 10 minutes");
}

// Through the window from the first page to the folders page, or on to the saved file with
// or without the preview. A preview that does not end leaves the save unmeasured.
Figures RunWindow(const fs::path& file, const fs::path& saveFolder, Pass pass) {
    Figures f;
    ForwardDialogs dialogs(saveFolder.native());
    std::unique_ptr<outlook::OutlookApplication> outlook = outlook::files::MakeDataFileApplication({file});
    // The long steps on a thread of their own, as the program runs them; the data files
    // need no COM apartment there.
    TForm1 form(dialogs, *outlook, L"https://example.org/", {}, wizard::MakeThreadRunner());
    ShowWindow(form.Handle(), SW_SHOWNORMAL);
    Pump pump;
    pump.Settle();
    Click(form, "btnNext"); // the target page
    f.Open = Step(form, pump, "btnNext");
    MustEnd(f.Open, "the data file's opening");
    if (pass != Pass::Open) {
        Click(form, "btnNext"); // preferences
        Click(form, "btnNext"); // process
        const auto start = Clock::now();
        f.Import = Step(form, pump, "btnProcess");
        f.ImportWallMs = Ms(Clock::now() - start);
        MustEnd(f.Import, "the import");
        const bool previewing = pass == Pass::PreviewAndSave;
        if ((SendMessageW(form.Control("cbViewXML"), BM_GETCHECK, 0, 0) == BST_CHECKED) != previewing)
            Click(form, "cbViewXML");
        if (previewing)
            f.Preview = Step(form, pump, "btnNext");
        if (f.Preview.Ended) {
            Click(form, "btnNext"); // the save page
            f.Save = Step(form, pump, "btnNext");
            MustEnd(f.Save, "the save");
            if (form.CurrentPage() != wizard::Page::Finished)
                std::fprintf(stderr, "the save did not finish\n");
        }
    }
    SendMessageW(form.Handle(), WM_CLOSE, 0, 0);
    // A preview still being shown goes with the window, unshown.
    if (!form.Logic().Working())
        pump.Settle();
    return f;
}

fs::path ProgramFolder() {
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (n == 0)
            throw std::runtime_error("this program's own path is unknown");
        if (n < self.size()) {
            self.resize(n);
            return fs::path(self).parent_path();
        }
        self.resize(self.size() * 2);
    }
}

// Closes a handle when it goes.
struct Handle {
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() {
        if (h != nullptr && h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE h;
};

// kvx-import.exe beside this program over the same file, from start to exit. Its log goes
// to a file, as a script keeps it (the window's log is no part of the measure), its errors
// to another, shown when it fails. Not to NUL: kvx-import writes each line at once, and
// each write to NUL is a round trip to Wine's server, which made the peer 30 times slower
// under Wine than with a file and the ratio meaningless.
double KvxImportMs(const fs::path& file, const fs::path& outFolder, const fs::path& logFile,
                   const fs::path& errorFile) {
    const fs::path program = ProgramFolder() / "kvx-import.exe";
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle nul(
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr));
    Handle log(CreateFileW(logFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    Handle errors(CreateFileW(errorFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (nul.h == INVALID_HANDLE_VALUE || log.h == INVALID_HANDLE_VALUE || errors.h == INVALID_HANDLE_VALUE)
        throw std::runtime_error("NUL, " + logFile.string() + " or " + errorFile.string() +
                                 " cannot be opened for kvx-import");
    std::wstring line =
        L"\"" + program.native() + L"\" --force -o \"" + outFolder.native() + L"\" \"" + file.native() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul.h;
    startup.hStdOutput = log.h;
    startup.hStdError = errors.h;
    PROCESS_INFORMATION process{};
    const auto start = Clock::now();
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        throw std::runtime_error(program.string() + " does not start (error " + std::to_string(GetLastError()) + ")");
    Handle child(process.hProcess), thread(process.hThread);
    const DWORD waited =
        WaitForSingleObject(process.hProcess, static_cast<DWORD>(std::chrono::milliseconds(kStepDeadline).count()));
    const auto end = Clock::now();
    if (waited != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        throw std::runtime_error(program.string() + " did not end within 10 minutes");
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    if (code != 0) {
        CloseHandle(errors.h);
        errors.h = nullptr;
        std::ifstream in(errorFile, std::ios::binary);
        const std::string said{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        throw std::runtime_error(program.string() + " failed (exit code " + std::to_string(code) + "): " + said);
    }
    return Ms(end - start);
}

// What took the longest turn, when a figure is over target.
void Explain(const char* step, const Figure& f) {
    if (f.Ms <= kTargetMs)
        return;
    if (f.Message == 0)
        std::fprintf(stderr, "%s: the longest turn was the click itself\n", step);
    else
        std::fprintf(stderr, "%s: the longest turn was message 0x%04X\n", step, f.Message);
}

int Run() {
    // As the program starts.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_TREEVIEW_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    const bench::WindowInputs in(GetCurrentProcessId());

    const Figures mail = RunWindow(in.Mails, in.Saved, Pass::Open);
    Figures run = RunWindow(in.Cards, in.Saved, Pass::PreviewAndSave);
    // The save is measured all the same, in a pass that shows no preview.
    if (!run.Preview.Ended)
        run.Save = RunWindow(in.Cards, in.Saved, Pass::SaveOnly).Save;
    // The peer: the command line over the same file, from the same disk cache.
    const double cli = KvxImportMs(in.Cards, in.Cli, in.Dir / "cli-log.txt", in.Dir / "cli-errors.txt");

    std::printf("The Win32 window under Wine: longest time its message loop did not run (target: at most 100 ms)\n");
    std::printf("  opening %d mails beside %d contacts  %8.1f ms\n", kMails, bench::kMailContacts, mail.Open.Ms);
    std::printf("  importing %d contacts               %8.1f ms\n", kContacts, run.Import.Ms);
    std::printf("  showing their preview                  %8.1f ms%s\n", run.Preview.Ms,
                run.Preview.Ended ? "" : " (in 10 minutes: the preview did not end)");
    std::printf("  saving them                            %8.1f ms%s\n", run.Save.Ms,
                run.Preview.Ended ? "" : " (without the preview)");
    std::printf("Import of %d contacts: window %.0f ms, kvx-import %.0f ms, ratio %.2f (target: at most 1.5)\n",
                kContacts, run.ImportWallMs, cli, run.ImportWallMs / cli);
    std::fflush(stdout);
    Explain("opening", mail.Open);
    Explain("importing", run.Import);
    Explain("preview", run.Preview);
    Explain("saving", run.Save);
    return 0;
}

} // namespace

int main() {
    // The window's thread in a single-threaded apartment, as the program's.
    const HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int result = 1;
    try {
        result = Run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "win32_window_bench: %s\n", error.what());
    }
    if (SUCCEEDED(apartment))
        CoUninitialize();
    return result;
}
