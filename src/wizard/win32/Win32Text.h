// Conversions between the program's 8-bit texts and the wide texts of the Win32 calls.
// ANSI texts (the log, the document) are in the ANSI code page; every other text is UTF-8.
// Paths are std::filesystem::path, whose native form is the wide text the calls take.
#pragma once

#include <cstdint>
#include <string>

namespace wizard::win32 {

std::wstring FromUtf8(const std::string& utf8);
std::string ToUtf8(const std::wstring& wide);
std::wstring FromAnsi(const std::string& ansi);
std::string ToAnsi(const std::wstring& wide);
// A count as the user reads numbers: 48,213 in English, 48.213 in German.
std::wstring GroupedCount(std::uint64_t count);

} // namespace wizard::win32
