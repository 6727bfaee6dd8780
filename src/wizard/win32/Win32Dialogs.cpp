/*
 * Puts the system's message box, file and folder pickers and shell launches behind wide-string
 * calls that return plain results. The pickers block until the user is done, and an empty optional
 * stands for a cancel as well as for a failed call, so callers handle one case. The file picker
 * first has its filter text rewritten into the form the common dialog reads. No state is kept
 * between calls.
 */
#include "wizard/win32/Win32Dialogs.h"

#include <shellapi.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <vector>

namespace wizard::win32 {

using Microsoft::WRL::ComPtr;

// The last pair of parentheses supplies the patterns: "Text (*.txt *.csv)" gives "*.txt;*.csv".
// The whole filter stays as the visible label.
std::wstring FileDialogFilter(const std::wstring& filter) {
    std::wstring patterns;
    const std::size_t open = filter.rfind(L'(');
    const std::size_t close = filter.rfind(L')');
    if (open != std::wstring::npos && close != std::wstring::npos && close > open) {
        for (wchar_t c : filter.substr(open + 1, close - open - 1))
            patterns += c == L' ' ? L';' : c;
        // Two spaces between patterns give ";;"; each pass drops one semicolon until single ones
        // remain.
        while (patterns.find(L";;") != std::wstring::npos)
            patterns.erase(patterns.find(L";;"), 1);
    } else {
        patterns = L"*.*";
    }
    std::wstring pairs = filter;
    pairs.push_back(L'\0');
    pairs += patterns;
    // The list must end in two nulls: this one closes the patterns, and the string's own
    // terminator, reached through c_str(), is the second.
    pairs.push_back(L'\0');
    return pairs;
}

ModalResult SystemDialogs::MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, MsgIcon icon,
                                      MsgButtons buttons) {
    UINT style = buttons == MsgButtons::YesNo ? MB_YESNO : MB_OK;
    style |= icon == MsgIcon::Error ? MB_ICONERROR : icon == MsgIcon::Warning ? MB_ICONWARNING : MB_ICONINFORMATION;
    const int result = MessageBoxW(owner, text.c_str(), caption.c_str(), style);
    // Anything but Yes or No, a failed call's 0 included, comes back as Ok.
    return result == IDYES ? ModalResult::Yes : result == IDNO ? ModalResult::No : ModalResult::Ok;
}

std::optional<std::wstring> SystemDialogs::OpenFile(HWND owner, const std::wstring& title, const std::wstring& filter,
                                                    const std::wstring& fileName) {
    std::vector<wchar_t> buffer(32768, L'\0');
    // copy() writes no terminator; stopping one short of the zero-filled buffer's end keeps one
    // there.
    fileName.copy(buffer.data(), buffer.size() - 1);
    const std::wstring pairs = FileDialogFilter(filter);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = pairs.c_str();
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrTitle = title.c_str();
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (!GetOpenFileNameW(&ofn))
        return std::nullopt;
    return std::wstring(buffer.data());
}

std::optional<std::wstring> SystemDialogs::BrowseForFolder(HWND owner, const std::wstring& title,
                                                           const std::wstring& initialFolder) {
    ComPtr<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                reinterpret_cast<void**>(dialog.GetAddressOf()))))
        return std::nullopt;
    DWORD options = 0;
    dialog->GetOptions(&options);
    // Added to the options read above, so the dialog's defaults stay set.
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    dialog->SetTitle(title.c_str());
    if (!initialFolder.empty()) {
        ComPtr<IShellItem> start;
        // A start folder the shell cannot resolve is skipped, and the dialog still opens.
        if (SUCCEEDED(SHCreateItemFromParsingName(initialFolder.c_str(), nullptr, IID_IShellItem,
                                                  reinterpret_cast<void**>(start.GetAddressOf()))))
            dialog->SetFolder(start.Get());
    }
    // Cancel arrives here as a failure code too.
    if (FAILED(dialog->Show(owner)))
        return std::nullopt;
    ComPtr<IShellItem> chosen;
    if (FAILED(dialog->GetResult(chosen.GetAddressOf())))
        return std::nullopt;
    wchar_t* path = nullptr;
    if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path)))
        return std::nullopt;
    std::wstring result(path);
    // The shell allocated the path, so it is freed here, after the copy.
    CoTaskMemFree(path);
    return result;
}

void SystemDialogs::OpenFolder(const std::wstring& path) {
    // The folder goes to the shell as the file to open, never inside a command line.
    ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void SystemDialogs::OpenUrl(const std::wstring& url) {
    ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace wizard::win32
