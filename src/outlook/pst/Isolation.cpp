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

#include <cerrno>
#include <csignal>
#include <cstring>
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
        WriteAll(fds[1], result);
        ::close(fds[1]);
        // _exit: the parent's atexit handlers and buffered streams are not ours to run.
        ::_exit(0);
    }
    ::close(fds[1]);

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timedOut = false;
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
        outcome.Output.append(buffer, static_cast<std::size_t>(n));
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
    }
    return outcome;
}

} // namespace outlook::pst

#endif
