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

namespace {

constexpr wchar_t kHomepage[] = L"" KVX_HOMEPAGE;

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    outlook::com::ComApartment apartment;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    wizard::win32::SystemDialogs dialogs;
    try {
        HWND owner = nullptr;
        std::unique_ptr<outlook::OutlookApplication> outlook =
            wizard::win32::ChooseOutlook(wizard::win32::CommandLineFiles(GetCommandLineW()),
                                         outlook::com::MakeComOutlookApplication, dialogs, [&owner] { return owner; });
        wizard::win32::TForm1 form(dialogs, *outlook, kHomepage, wizard::ConnectedPsp);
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
