// The options of kvx-import, parsed without any platform call so that the same code
// serves the Linux and the Windows build.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

enum class DuplicateMode { Ask, Overwrite, Skip, Cancel };

struct Options {
    std::vector<std::string> DataFiles;
    std::optional<std::string> OutputDir;
    std::optional<std::string> AppendFile;
    std::vector<std::string> Folders; // FolderPaths, UTF-8
    bool ListFolders = false;
    bool SkipWithoutEmail = false;
    bool UseEmailAsName = false;
    std::optional<DuplicateMode> Duplicates; // unset: ask on a terminal, cancel otherwise
    bool Print = false;
    bool Force = false;
    // --psp: the Data folder of the one connected PSP stands for -o DIR; with
    // --psp=append its CONTACTS.XML also stands for -a FILE.
    bool Psp = false;
    bool PspAppend = false;
    bool Help = false;
    bool Version = false;
};

// Raised for a command line that cannot be used; what() says why.
struct UsageError {
    std::string Message;
};

Options ParseCommandLine(const std::vector<std::string>& args); // args without the program name
const char* UsageText();

} // namespace cli
