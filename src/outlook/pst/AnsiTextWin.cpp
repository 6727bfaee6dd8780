// Windows: the texts of a code page go through the platform's own converter. A code page
// the system does not have is read as Windows-1252.
#include "outlook/pst/AnsiText.h"

#include <windows.h>

#include <climits>

namespace outlook::pst {
namespace {

UINT Available(std::uint32_t codePage) {
    CPINFO info;
    return codePage <= 0xFFFF && GetCPInfo(codePage, &info) ? codePage : kDefaultAnsiCodePage;
}

int Length(std::size_t size) {
    return size > INT_MAX / 4 ? -1 : static_cast<int>(size);
}

} // namespace

std::u16string DecodeAnsi(std::string_view bytes, std::uint32_t codePage) {
    const int length = Length(bytes.size());
    if (length <= 0)
        return length < 0 ? std::u16string(bytes.size(), u'\uFFFD') : std::u16string();
    const UINT cp = Available(codePage);
    const int size = MultiByteToWideChar(cp, 0, bytes.data(), length, nullptr, 0);
    if (size <= 0)
        return std::u16string(bytes.size(), u'\uFFFD');
    std::u16string out(static_cast<std::size_t>(size), u'\0');
    MultiByteToWideChar(cp, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(out.data()), size);
    return out;
}

std::string EncodeAnsi(std::u16string_view text, std::uint32_t codePage) {
    const int length = Length(text.size());
    if (length <= 0)
        return length < 0 ? std::string(text.size(), '?') : std::string();
    const UINT cp = Available(codePage);
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    // UTF-8 and UTF-7 take no default character; every other code page writes "?" for what
    // it lacks, with no best fit (a fixture must hold exactly the bytes it asked for).
    const bool unicode = cp == CP_UTF8 || cp == CP_UTF7;
    const DWORD flags = unicode ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* fallback = unicode ? nullptr : "?";
    const int size = WideCharToMultiByte(cp, flags, wide, length, nullptr, 0, fallback, nullptr);
    if (size <= 0)
        return std::string(text.size(), '?');
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(cp, flags, wide, length, out.data(), size, fallback, nullptr);
    return out;
}

} // namespace outlook::pst
