// Runs the data-file reader program (kvx-pstread) and collects its answer: the program
// is started by spawning, never by forking this process, whose other threads may hold
// locks that a forked copy would wait on for ever.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace outlook::pst {

inline constexpr const char* kReaderProgramName = "kvx-pstread";

struct ReaderOutcome {
    enum class Kind {
        Answered,      // Answer holds the program's answer
        Failed,        // the program reported why it could not read: Code, Detail
        NotStarted,    // the program could not be started: Detail
        StoppedMoving, // no sign of progress for the inactivity timeout
        Ended,         // it ended (or was ended) without an answer: Detail
        Stopped,       // the caller asked for the reading to stop, and the program was ended
    };
    Kind Status = Kind::Answered;
    std::string Answer;
    std::int32_t Code = 0;
    std::string Detail;
};

class FrameReader;

// An outcome of the kind given, with its detail.
ReaderOutcome Outcome(ReaderOutcome::Kind kind, std::string detail);

// What the frames received so far settle: nothing while the answer is still coming, else
// the outcome, after which the program is ended.
std::optional<ReaderOutcome> SettledBy(FrameReader& frames);

// Starts `program` with `arguments` and reads its frames until its answer. The arguments
// reach it in the system's own form (wide on Windows), so a file name outside the ANSI
// code page arrives whole. It is given
// up on only after `inactivity` passes without any frame or byte from it. Whatever the
// outcome, the program has ended and been reaped when this returns.
// `progress` hears the count of the program's progress frames' work as it grows; `stop`,
// looked at at least every kStopLatency, ends the program when it is set.
inline constexpr std::chrono::milliseconds kStopLatency{50};
ReaderOutcome RunReader(const std::string& program, const std::vector<std::filesystem::path>& arguments,
                        std::chrono::milliseconds inactivity, const std::function<void(std::uint64_t)>& progress = {},
                        const std::atomic<bool>* stop = nullptr);

// Where the reader program is: beside the running program, then in
// ../libexec/kvx_importer/ relative to it; a program run from this build's own tree also
// finds the one built there. Empty when there is none.
std::string FindReaderProgram();

} // namespace outlook::pst
