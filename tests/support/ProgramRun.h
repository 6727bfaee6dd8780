// What the tests that run a built program as a user would need around it: files in and
// out, shell quoting, and the program's status and output.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kvxtest {

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// One argument for sh, whatever it holds.
inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// How a run of the program ended: its exit status (-1 when it did not exit) and what it
// wrote to standard output and standard error.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a shell command with `input` as its standard input and catches its outputs, in
// files of `folder`.
inline Result RunCaptured(const std::string& command, const std::filesystem::path& folder,
                          const std::string& input = {}) {
    const std::filesystem::path in = folder / "stdin", out = folder / "stdout", err = folder / "stderr";
    WriteFile(in, input);
    const int raw = std::system(
        (command + " <" + Quote(in.string()) + " >" + Quote(out.string()) + " 2>" + Quote(err.string())).c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
}

} // namespace kvxtest
