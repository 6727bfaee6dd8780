#include "wizard/win32/Win32Text.h"

#include <windows.h>

#include <string>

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

std::wstring GroupedCount(std::uint64_t count) {
    const std::wstring digits = std::to_wstring(count);
    // The user's digit grouping and separator, without decimals.
    wchar_t separator[8] = L",", decimal[8] = L".";
    UINT grouping = 3;
    GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8);
    GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 8);
    wchar_t groups[16] = L"3;0";
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SGROUPING, groups, 16) > 0) {
        // "3;0" groups by three throughout, "3;2;0" three then two (NUMBERFMT's 32).
        grouping = 0;
        for (const wchar_t* c = groups; *c != L'\0'; ++c)
            if (*c >= L'1' && *c <= L'9')
                grouping = grouping * 10 + static_cast<UINT>(*c - L'0');
    }
    NUMBERFMTW format{0, 0, grouping, decimal, separator, 1};
    wchar_t grouped[64];
    if (GetNumberFormatEx(LOCALE_NAME_USER_DEFAULT, 0, digits.c_str(), &format, grouped, 64) <= 0)
        return digits;
    return grouped;
}

} // namespace wizard::win32
