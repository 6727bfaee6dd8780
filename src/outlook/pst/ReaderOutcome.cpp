/*
 * Turns the state of a FrameReader into the result that RunReader hands back, where nullopt tells
 * it to go on reading.
 */
#include "outlook/pst/ReaderProcess.h"

#include "outlook/pst/ReaderProtocol.h"

namespace outlook::pst {

ReaderOutcome Outcome(ReaderOutcome::Kind kind, std::string detail) {
    ReaderOutcome o;
    o.Status = kind;
    o.Detail = std::move(detail);
    return o;
}

std::optional<ReaderOutcome> SettledBy(FrameReader& frames) {
    switch (frames.Status()) {
    case FrameReader::State::Reading:
        break;
    case FrameReader::State::Answered: {
        // Status keeps its default, Answered, so only the answer is filled in.
        ReaderOutcome o;
        o.Answer = frames.TakeAnswer();
        return o;
    }
    case FrameReader::State::Failed: {
        ReaderOutcome o = Outcome(ReaderOutcome::Kind::Failed, frames.FailureReason());
        o.Code = frames.FailureCode();
        return o;
    }
    case FrameReader::State::Garbled:
        return Outcome(ReaderOutcome::Kind::Ended, "its answer was garbled (" + frames.Problem() + ")");
    }
    // Reached while still Reading; the other cases have returned.
    return std::nullopt;
}

} // namespace outlook::pst
