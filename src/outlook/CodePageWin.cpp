// Windows: the system's 8-bit code page is the ANSI code page, with the platform's own
// best-fit mapping for characters that the code page lacks; UTF-8 goes through the
// platform's converter too, which turns invalid input into U+FFFD as the other builds do.
#include "outlook/CodePage.h"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace outlook {

namespace {

int CheckedLength(std::size_t size) {
    if (size > INT_MAX) {
        throw std::length_error("text too long to convert");
    }
    return static_cast<int>(size);
}

std::string FromWide(UINT codePage, std::u16string_view text) {
    if (text.empty()) {
        return {};
    }
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = CheckedLength(text.size());
    const int size = WideCharToMultiByte(codePage, 0, wide, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(codePage, 0, wide, length, out.data(), size, nullptr, nullptr);
    }
    return out;
}

std::u16string ToWide(UINT codePage, std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int length = CheckedLength(text.size());
    const int size = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    std::u16string out(static_cast<std::size_t>(size > 0 ? size : 0), u'\0');
    if (size > 0) {
        MultiByteToWideChar(codePage, 0, text.data(), length, reinterpret_cast<wchar_t*>(out.data()), size);
    }
    return out;
}

} // namespace

std::string ToSystemCodePage(std::u16string_view text) {
    return FromWide(CP_ACP, text);
}

std::u16string FromSystemCodePage(std::string_view text) {
    return ToWide(CP_ACP, text);
}

std::u16string Utf8ToUtf16(std::string_view text) {
    return ToWide(CP_UTF8, text);
}

std::string Utf16ToUtf8(std::u16string_view text) {
    return FromWide(CP_UTF8, text);
}

bool Utf8ToUtf16Strict(std::string_view text, std::u16string& out) {
    out.clear();
    if (text.empty()) {
        return true;
    }
    const int length = CheckedLength(text.size());
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (size <= 0) {
        return false;
    }
    out.resize(static_cast<std::size_t>(size));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length,
                               reinterpret_cast<wchar_t*>(out.data()), size) == size;
}

} // namespace outlook
