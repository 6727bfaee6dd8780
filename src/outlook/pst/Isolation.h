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

// The work must not throw; whatever it needs to report goes into its result.
IsolatedOutcome RunIsolated(const std::function<std::string()>& work, std::chrono::milliseconds timeout);

} // namespace outlook::pst
