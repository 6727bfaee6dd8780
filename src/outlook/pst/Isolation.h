// Runs a piece of work where a crash or a hang cannot take the caller with it: in a
// child process on POSIX systems, in-process elsewhere. The work's result travels
// back as bytes.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace outlook::pst {

struct IsolatedOutcome {
    enum class Kind { Finished, Crashed, TimedOut };
    Kind Status = Kind::Finished;
    std::string Output; // what the work returned (Finished only)
    std::string Detail; // how it ended otherwise ("killed by signal 11", ...)
};

// True where the work runs in a process of its own, which ends when the work is done.
#if defined(_WIN32)
inline constexpr bool kWorkRunsInChildProcess = false;
#else
inline constexpr bool kWorkRunsInChildProcess = true;
#endif

// The work must not throw; whatever it needs to report goes into its result.
IsolatedOutcome RunIsolated(const std::function<std::string()>& work, std::chrono::milliseconds timeout);

} // namespace outlook::pst
