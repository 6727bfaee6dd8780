// File names on the command line, in messages and on their way to the file system.
#pragma once

#include <filesystem>
#include <string>

namespace cli {

// A name as the command line gives it (UTF-8) and back, for messages and listings.
std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string Utf8Of(const std::filesystem::path& path);

} // namespace cli
