// Program entry on Windows: the running Outlook (else one started for the wizard) through
// automation, and the wizard's Win32 window over it.
#include "outlook/com/ComOutlookApplication.h"
#include "wizard/win32/Unit1.h"
#include "wizard/win32/Win32Text.h"

#include <windows.h>

#include <commctrl.h>

#include <exception>

namespace {

constexpr wchar_t kHomepage[] = L"https://kvx-importer.example/";

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    outlook::com::ComApartment apartment;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    wizard::win32::SystemDialogs dialogs;
    try {
        // Files named on the command line will choose the data-file backend here; until
        // Windows builds it, the wizard reads the running Outlook.
        std::unique_ptr<outlook::OutlookApplication> outlook = outlook::com::MakeComOutlookApplication();
        wizard::win32::TForm1 form(dialogs, *outlook, kHomepage, wizard::ConnectedPsp);
        ShowWindow(form.Handle(), show);
        MSG msg{};
        while (wizard::win32::FormWindow::PumpOne(msg)) {
        }
        return static_cast<int>(msg.wParam);
    } catch (const std::exception& error) {
        MessageBoxW(nullptr, wizard::win32::FromUtf8(wizard::MessageText(error.what())).c_str(), L"kvx_importer",
                    MB_OK | MB_ICONERROR);
        return 1;
    }
}
