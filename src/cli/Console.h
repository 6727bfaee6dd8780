// The few terminal facts kvx-import needs, behind one seam for POSIX and Windows.
#pragma once

#include <cstdio>
#include <string>

namespace cli {

bool IsTerminal(std::FILE* stream);
// Makes the stream pass bytes unchanged (no CR LF translation on Windows).
void SetBinary(std::FILE* stream);
// One line from standard input without its line break; false at the end of input.
bool ReadLine(std::string& line);

} // namespace cli
