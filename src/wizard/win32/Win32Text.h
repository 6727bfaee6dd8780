// Conversions between the program's 8-bit texts and the wide texts of the Win32 calls.
// Paths and ANSI texts are in the ANSI code page, as the document's file operations
// expect them; every other text is UTF-8.
#pragma once

#include <string>

namespace wizard::win32 {

std::wstring FromUtf8(const std::string& utf8);
std::string ToUtf8(const std::wstring& wide);
std::wstring FromAnsi(const std::string& ansi);
std::string ToAnsi(const std::wstring& wide);

} // namespace wizard::win32
