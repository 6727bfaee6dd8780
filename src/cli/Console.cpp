#include "cli/Console.h"

#include "platform/SystemText.h"

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace cli {

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
    // _isatty() is true for any character device, NUL included, so a script that feeds
    // NUL as input would be asked questions; only a console is a terminal.
    DWORD mode = 0;
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &mode) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

void SetBinary([[maybe_unused]] std::FILE* stream) {
#ifdef _WIN32
    _setmode(_fileno(stream), _O_BINARY);
#endif
}

bool ReadLine(std::string& line) {
    if (!std::getline(std::cin, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    std::error_code ec;
    return !a.empty() && !b.empty() &&
           std::filesystem::equivalent(platform::PathFromUtf8(a), platform::PathFromUtf8(b), ec) && !ec;
}

std::string FolderProblem(const std::filesystem::path& dir) {
#ifdef _WIN32
    // Write permission on Windows lies in access lists that only an attempt reveals; the
    // save reports that one.
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        return ec ? ec.message() : std::generic_category().message(ENOTDIR);
    return {};
#else
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0)
        return std::generic_category().message(errno);
    if (!S_ISDIR(st.st_mode))
        return std::generic_category().message(ENOTDIR);
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
        return std::generic_category().message(errno);
    return {};
#endif
}

} // namespace cli
