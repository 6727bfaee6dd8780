// File names on the command line, in messages and on their way to the file system.
#pragma once

#include <filesystem>
#include <string>

namespace cli {

// A name as the command line gives it (UTF-8) and back, for messages and listings.
std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string Utf8Of(const std::filesystem::path& path);

// A name in 8-bit text, as the PSP finder gives its folders: the bytes themselves here,
// the ANSI code page on Windows.
std::filesystem::path PathFromNarrow(const std::string& narrow);

} // namespace cli
