// Program entry on Windows: the wizard's Win32 window over the data files named on the
// command line, else the running Outlook (or one that automation starts), else a data file
// the user picks.
#include "ProgramInfo.h"
#include "app/OutlookChoice.h"
#include "outlook/CodePage.h"
#include "outlook/com/ComOutlookApplication.h"
#include "wizard/win32/Unit1.h"
#include "wizard/win32/Win32Text.h"

#include <windows.h>

#include <commctrl.h>

#include <exception>
#include <functional>
#include <memory>

namespace {

constexpr wchar_t kHomepage[] = L"" KVX_HOMEPAGE;

// The work thread joins the multithreaded apartment, not a single-threaded one: a
// single-threaded apartment takes the calls made into it (the live Outlook's events on
// the sink the backend advises) only through its message loop, and the work thread runs
// none while it reads, so Outlook would wait on us for as long as a read lasts. In the
// multithreaded apartment those calls arrive on COM's own threads, where the sink, which
// keeps no state, answers them at once. Every Outlook call, the closing Disconnect too,
// is made from this thread, so the proxies never cross apartments.
std::shared_ptr<void> JoinWorkApartment() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(hr))
        return nullptr; // the calls then fail with COM's own reason, each one named
    return std::shared_ptr<void>(nullptr, [](void*) { CoUninitialize(); });
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    outlook::com::ComApartment apartment;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_TREEVIEW_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    wizard::win32::SystemDialogs dialogs;
    try {
        HWND owner = nullptr;
        // The data files open beside the window; what they ask the user is asked on the
        // window's thread, once the window exists (nothing opens before).
        wizard::win32::TForm1* window = nullptr;
        const wizard::WindowThread windowThread([&window](std::function<void()> task) {
            if (window != nullptr)
                window->Post(std::move(task));
        });
        std::unique_ptr<outlook::OutlookApplication> outlook = wizard::win32::ChooseOutlook(
            wizard::win32::CommandLineFiles(GetCommandLineW()), outlook::com::MakeComOutlookApplication, dialogs,
            [&owner] { return owner; }, &windowThread);
        wizard::win32::TForm1 form(dialogs, *outlook, kHomepage, wizard::ConnectedPsp,
                                   wizard::MakeThreadRunner(JoinWorkApartment));
        window = &form;
        owner = form.Handle();
        ShowWindow(form.Handle(), show);
        MSG msg{};
        while (wizard::win32::FormWindow::PumpOne(msg)) {
        }
        return static_cast<int>(msg.wParam);
    } catch (const std::exception& error) {
        MessageBoxW(nullptr, wizard::win32::FromUtf8(outlook::MessageToUtf8(error.what())).c_str(), L"kvx_importer",
                    MB_OK | MB_ICONERROR);
        return 1;
    }
}
