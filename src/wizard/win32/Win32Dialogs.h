// Everything modal or shell-like that the Win32 windows ask of the desktop: message
// boxes, the open-file dialog, the folder browser and the shell's "open". Tests pass a
// scripted implementation, the program passes SystemDialogs.
#pragma once

#include "wizard/logic/WizardView.h"

#include <windows.h>
// The view interfaces name their box MessageBox; the system's macro would rename it.
#undef MessageBox

#include <optional>
#include <string>

namespace wizard::win32 {

class Win32Dialogs {
public:
    virtual ~Win32Dialogs() = default;
    // Modal; the button pressed (Ok, Yes, No).
    virtual ModalResult MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, MsgIcon icon,
                                   MsgButtons buttons) = 0;
    // Modal; filter is one entry, "Description (pattern ...)". Nothing when cancelled.
    virtual std::optional<std::wstring> OpenFile(HWND owner, const std::wstring& title, const std::wstring& filter,
                                                 const std::wstring& fileName) = 0;
    virtual std::optional<std::wstring> BrowseForFolder(HWND owner, const std::wstring& title,
                                                        const std::wstring& initialFolder) = 0;
    // Fire and forget.
    virtual void OpenFolder(const std::wstring& path) = 0;
    virtual void OpenUrl(const std::wstring& url) = 0;
};

// The system's own boxes and pickers.
class SystemDialogs : public Win32Dialogs {
public:
    ModalResult MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, MsgIcon icon,
                           MsgButtons buttons) override;
    std::optional<std::wstring> OpenFile(HWND owner, const std::wstring& title, const std::wstring& filter,
                                         const std::wstring& fileName) override;
    std::optional<std::wstring> BrowseForFolder(HWND owner, const std::wstring& title,
                                                const std::wstring& initialFolder) override;
    void OpenFolder(const std::wstring& path) override;
    void OpenUrl(const std::wstring& url) override;
};

// "Description (*.a *.b)" as the open-file dialog's pair list: the text, then "*.a;*.b".
std::wstring FileDialogFilter(const std::wstring& filter);

} // namespace wizard::win32
