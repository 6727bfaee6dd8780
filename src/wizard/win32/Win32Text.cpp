#include "wizard/win32/Win32Text.h"

#include <windows.h>

namespace wizard::win32 {

namespace {

std::wstring Widen(const std::string& text, UINT codePage) {
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Narrow(const std::wstring& wide, UINT codePage) {
    if (wide.empty())
        return {};
    const int size =
        WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
    return text;
}

} // namespace

std::wstring FromUtf8(const std::string& utf8) {
    return Widen(utf8, CP_UTF8);
}

std::string ToUtf8(const std::wstring& wide) {
    return Narrow(wide, CP_UTF8);
}

std::wstring FromAnsi(const std::string& ansi) {
    return Widen(ansi, CP_ACP);
}

std::string ToAnsi(const std::wstring& wide) {
    return Narrow(wide, CP_ACP);
}

} // namespace wizard::win32
