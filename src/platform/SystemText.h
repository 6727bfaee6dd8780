// Paths and system texts as the program's 8-bit messages spell them. Messages are text in
// the ANSI code page on Windows where it can spell them, else UTF-8; the file system's
// own bytes elsewhere.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The path for a message: on Windows in the ANSI code page when the code page spells every
// character of it (as a name typed there always is), else in UTF-8, so that a name
// outside the code page still reads right; elsewhere its bytes as they are.
std::string PathText(const std::filesystem::path& path);

// A path from 8-bit text in the ANSI code page (Windows) or from the file system's bytes
// (elsewhere). The standard library's own conversion of 8-bit text on Windows is not the
// code page's.
std::filesystem::path AnsiPath(std::string_view text);

// A name typed by the user or given on a command line (UTF-8), and back, for the edit
// boxes, messages and listings that show it whole whatever the code page.
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8Of(const std::filesystem::path& path);

// The user's home folder (USERPROFILE on Windows, HOME elsewhere), where the programs start
// looking for the user's files; empty when it is unset or empty.
std::filesystem::path HomeFolder();

#ifdef _WIN32
std::wstring WideFromAnsi(std::string_view ansi);
// Characters the code page lacks become its default character.
std::string AnsiFromWide(std::wstring_view wide);

// The system's own sentence for an error code, without the line break and blanks it
// ends with; empty when the system has none.
std::string SystemErrorText(unsigned long code);
#endif

} // namespace platform
