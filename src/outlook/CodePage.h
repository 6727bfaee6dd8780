// Conversion of Outlook's UTF-16 texts into the system's 8-bit code page, the one
// form in which texts reach the document, the log, the tree and the dialogs.
#pragma once

#include <string>
#include <string_view>

namespace outlook {

// Windows-1252, whatever the user's locale. A character that the code page lacks is
// transliterated to Latin letters where possible ("Иван" -> "Ivan"); only what cannot
// be transliterated becomes "?". Unpaired surrogates become "?".
std::string ToSystemCodePage(std::u16string_view text);

// The reverse, byte for byte (0x80..0x9F as Windows-1252 defines them; its five
// undefined bytes map to the C1 controls of the same value).
std::u16string FromSystemCodePage(std::string_view text);

// UTF-8 <-> UTF-16 for file names, description files and terminals. Invalid input
// becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// UTF-8 to UTF-16 that refuses instead of replacing: false (out unspecified) on any
// ill-formed sequence, for callers that fall back to another encoding.
bool Utf8ToUtf16Strict(std::string_view text, std::u16string& out);

// Text of the document, the log and the import's messages (system code page) for a
// terminal or a window that shows UTF-8.
inline std::string SystemCodePageToUtf8(std::string_view text8) {
    return Utf16ToUtf8(FromSystemCodePage(text8));
}

// A message from a lower layer for display: its sentences are UTF-8, but a quoted file
// name or data may come in the system code page; text that is not valid UTF-8 is read
// as the latter.
inline std::string MessageToUtf8(const std::string& message) {
    std::u16string decoded;
    return Utf8ToUtf16Strict(message, decoded) ? message : SystemCodePageToUtf8(message);
}

} // namespace outlook
