// The options of kvx-import, parsed without any platform call so that the same code
// serves the Linux and the Windows build.
#pragma once

#include "import/ImportRun.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct Options {
    std::vector<std::filesystem::path> DataFiles;
    std::optional<std::filesystem::path> OutputDir;
    std::optional<std::filesystem::path> AppendFile;
    std::vector<std::string> Folders; // FolderPaths, UTF-8
    bool ListFolders = false;
    bool SkipWithoutEmail = false;
    bool UseEmailAsName = false;
    // --duplicates: the answer to every duplicate question, or AskDuplicates for "ask".
    // Neither given: ask on a terminal, cancel otherwise.
    std::optional<importer::DuplicateAnswer> DuplicateAnswer;
    bool AskDuplicates = false;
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

// args without the program name, UTF-8.
Options ParseCommandLine(const std::vector<std::string>& args);
const char* UsageText();

} // namespace cli
