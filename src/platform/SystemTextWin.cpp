/*
 * Converts between wide and 8-bit text and fetches system error messages. The conversions call the
 * system twice, first to measure and then to fill a string of that size; empty input, or input too
 * long for an int length, gives an empty result.
 */
#include "platform/SystemText.h"

#include <windows.h>

#include <climits>

namespace platform {

namespace {

std::string Narrow(std::wstring_view wide, UINT codePage, DWORD flags, BOOL* lossy) {
    if (wide.empty() || wide.size() > INT_MAX)
        return {};
    // With an explicit length the views need no terminator, and none is counted in the result.
    const int length = static_cast<int>(wide.size());
    const int size = WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, nullptr, lossy);
    if (size <= 0)
        return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), length, out.data(), size, nullptr, lossy);
    return out;
}

} // namespace

std::wstring WideFromAnsi(std::string_view ansi) {
    if (ansi.empty() || ansi.size() > INT_MAX)
        return {};
    const int length = static_cast<int>(ansi.size());
    const int size = MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, wide.data(), size);
    return wide;
}

std::string AnsiFromWide(std::wstring_view wide) {
    return Narrow(wide, CP_ACP, 0, nullptr);
}

std::string PathText(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    BOOL lossy = FALSE;
    // Without this flag a character could turn into a mere look-alike without setting lossy, and
    // the message would show a different name.
    std::string ansi = Narrow(wide, CP_ACP, WC_NO_BEST_FIT_CHARS, &lossy);
    if (!lossy)
        return ansi;
    // For CP_UTF8 the system requires a null pointer here.
    return Narrow(wide, CP_UTF8, 0, nullptr);
}

std::filesystem::path AnsiPath(std::string_view text) {
    return std::filesystem::path(WideFromAnsi(text));
}

std::string SystemErrorText(unsigned long code) {
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 && text != nullptr ? std::string(text, length) : std::string();
    // The system allocated this buffer for the call, so it is freed here, after the copy.
    LocalFree(text);
    while (!message.empty() && (message.back() == '\r' || message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return message;
}

} // namespace platform
