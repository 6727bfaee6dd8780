// The few terminal facts kvx-import needs, behind one seam for POSIX and Windows.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace cli {

bool IsTerminal(std::FILE* stream);
// Makes the stream pass bytes unchanged (no CR LF translation on Windows).
void SetBinary(std::FILE* stream);
// One line from standard input without its line break; false at the end of input.
bool ReadLine(std::string& line);

// Whether two names (UTF-8) reach the same file (the same text, or one file by two names).
bool SameFile(const std::string& a, const std::string& b);
// Why no file can be created in this folder (it is missing, not a folder, or not
// writable), in the system's words; empty when nothing stands in the way.
std::string FolderProblem(const std::filesystem::path& dir);

} // namespace cli
