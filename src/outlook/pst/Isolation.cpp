#include "outlook/pst/Isolation.h"

#if defined(_WIN32)

namespace outlook::pst {

// No fork here: the work runs in-process until a helper-process reader exists.
IsolatedOutcome RunIsolated(const std::function<std::string()>& work, std::chrono::milliseconds) {
    IsolatedOutcome outcome;
    outcome.Output = work();
    return outcome;
}

} // namespace outlook::pst

#else

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <malloc.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace outlook::pst {
namespace {

void WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

std::string Describe(int status) {
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status))
        return "ended with status " + std::to_string(WEXITSTATUS(status));
    return "ended abnormally";
}

} // namespace

IsolatedOutcome RunIsolated(const std::function<std::string()>& work, std::chrono::milliseconds timeout) {
    IsolatedOutcome outcome;
    int fds[2];
    if (::pipe(fds) != 0) {
        outcome.Status = IsolatedOutcome::Kind::Crashed;
        outcome.Detail = std::string("no pipe: ") + std::strerror(errno);
        return outcome;
    }
#if defined(__GLIBC__)
    // Freed memory that the parent still holds would be shared with the child and
    // copied page by page as the child's allocations reuse it; handing it back to the
    // system first lets the child start from clean pages.
    ::malloc_trim(0);
#endif
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        outcome.Status = IsolatedOutcome::Kind::Crashed;
        outcome.Detail = std::string("no process: ") + std::strerror(errno);
        return outcome;
    }
    if (pid == 0) {
        ::close(fds[0]);
        std::string result;
        try {
            result = work();
        } catch (...) {
            ::_exit(3);
        }
        // Its length first, so that the parent allocates once and sees a cut-off answer.
        std::string header(8, '\0');
        for (int i = 0; i < 8; ++i)
            header[static_cast<std::size_t>(i)] = static_cast<char>((result.size() >> (8 * i)) & 0xFF);
        WriteAll(fds[1], header);
        WriteAll(fds[1], result);
        ::close(fds[1]);
        // _exit: the parent's atexit handlers and buffered streams are not ours to run.
        ::_exit(0);
    }
    ::close(fds[1]);

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timedOut = false;
    std::string header;
    std::uint64_t expected = 0;
    char buffer[65536];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        if (ready == 0)
            continue;
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            if (header.size() < 8) {
                header.push_back(buffer[i]);
                if (header.size() == 8) {
                    for (int k = 0; k < 8; ++k)
                        expected |=
                            static_cast<std::uint64_t>(static_cast<unsigned char>(header[static_cast<std::size_t>(k)]))
                            << (8 * k);
                    outcome.Output.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(expected, 1u << 30)));
                }
                continue;
            }
            outcome.Output.append(buffer + i, static_cast<std::size_t>(n - i));
            break;
        }
    }
    ::close(fds[0]);
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        outcome.Status = IsolatedOutcome::Kind::TimedOut;
        outcome.Output.clear();
        outcome.Detail = "no answer within " + std::to_string(timeout.count()) + " ms";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        outcome.Status = IsolatedOutcome::Kind::Crashed;
        outcome.Output.clear();
        outcome.Detail = Describe(status);
    } else if (header.size() < 8 || outcome.Output.size() != expected) {
        outcome.Status = IsolatedOutcome::Kind::Crashed;
        outcome.Output.clear();
        outcome.Detail = "its answer was cut off";
    }
    return outcome;
}

} // namespace outlook::pst

#endif
