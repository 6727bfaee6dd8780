// The character set of text that names none: address-book files written by older
// programs carry the code page of the system that wrote them. Detection and decoding are
// ICU's (CharsetIcu.cpp), on every platform.
#pragma once

#include <string>
#include <string_view>

namespace outlook {

// The character set of bytes that are not UTF-8, by its IANA name ("Shift_JIS",
// "windows-1251", "ISO-8859-1", ...); empty when the bytes do not tell.
std::string DetectCharset(std::string_view bytes);

// Bytes in the named set as UTF-16; false when the platform cannot decode that set.
bool DecodeFromCharset(std::string_view bytes, const std::string& charset, std::u16string& out);

} // namespace outlook
