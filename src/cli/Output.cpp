/*
 * Flushes after each write, so that an error held back by buffering shows at once instead of at
 * exit; every failure ends in StdoutError.
 */
#include "cli/Output.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace cli {

namespace {

[[noreturn]] void Fail(const char* what, int error) {
    std::string message = "cannot write ";
    if (what && *what)
        message += std::string(what) + " ";
    message += "to standard output: " + std::generic_category().message(error != 0 ? error : EIO);
    throw StdoutError{message};
}

} // namespace

void WriteStdout(std::string_view bytes, const char* what) {
    // Cleared so that Fail does not report a stale cause; a value still 0 becomes EIO there.
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0 ||
        std::ferror(stdout))
        Fail(what, errno);
}

void CloseStdout() {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        Fail("", errno);
    if (std::fclose(stdout) != 0)
        Fail("", errno);
}

} // namespace cli
