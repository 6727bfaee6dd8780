// kvx-import's run, once the command line is understood: opening the contacts' source,
// listing and choosing its contact folders, the import with its questions and progress,
// and the save.
#pragma once

#include "cli/CommandLine.h"

#include <string>

namespace cli {

inline constexpr int kExitNothingImported = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitUnreadable = 3;
inline constexpr int kExitNotSaved = 4;

// The exit status. Raises StdoutError when standard output refuses the listing or the XML.
int RunImport(const Options& options);

// "kvx-import: " and the text on standard error.
void ReportError(const std::string& utf8);
// The same for each line of a message of several (one per data file, say).
void ReportErrorLines(const std::string& utf8);

} // namespace cli
