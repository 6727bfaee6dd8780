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

// Where the wizard's Outlook comes from. Outlook data files named on the command line
// belong here, before the running Outlook, once Windows builds the data-file backend;
// until then the command line is not read and the wizard uses the running Outlook (or one
// that automation starts).
std::unique_ptr<outlook::OutlookApplication> ChooseOutlook() {
    return outlook::com::MakeComOutlookApplication();
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    outlook::com::ComApartment apartment;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    wizard::win32::SystemDialogs dialogs;
    try {
        std::unique_ptr<outlook::OutlookApplication> outlook = ChooseOutlook();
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
