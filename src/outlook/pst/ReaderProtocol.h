// What the data-file reader program tells the program that started it, over its
// standard output: a run of frames, each a kind byte, an 8-byte little-endian length and
// that many bytes. Progress frames while it works, then exactly one answer or failure.
// Both sides use this code on every system, so nothing here may depend on one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace outlook::pst {

enum class FrameKind : char {
    Progress = 'P', // payload: 8 bytes, the units of work done so far
    Answer = 'A',   // payload: the snapshot bytes; the last frame
    Failure = 'F',  // payload: a result code (4 bytes) and the reason; the last frame
};

inline constexpr std::size_t kFrameHeaderSize = 9;
// An answer longer than this is taken for damage rather than allocated.
inline constexpr std::uint64_t kMaxAnswerSize = std::uint64_t{1} << 34;
inline constexpr std::uint64_t kMaxFailureSize = 1 << 16;

std::string ProgressFrame(std::uint64_t done);
// The payload is moved in; its header goes in front in place.
std::string AnswerFrame(std::string payload);
std::string FailureFrame(std::int32_t code, std::string_view reason);

// Reassembles the frames from bytes as they arrive, checking every header before it
// trusts a length. Wanted() says how many bytes may be fed next without reading past the
// last frame, so that the caller never waits for more than the program announced.
class FrameReader {
public:
    enum class State {
        Reading,  // more frames to come
        Answered, // the answer is complete: TakeAnswer()
        Failed,   // the program reported a failure: FailureCode(), FailureReason()
        Garbled,  // the bytes are not frames of this protocol: Problem()
    };

    // Consumes at most Wanted() bytes; returns how many progress frames were completed.
    std::size_t Feed(const char* data, std::size_t size);
    std::size_t Wanted() const;
    State Status() const { return state_; }
    std::uint64_t Progress() const { return progress_; }
    std::string TakeAnswer() { return std::move(payload_); }
    std::int32_t FailureCode() const { return failureCode_; }
    const std::string& FailureReason() const { return failureReason_; }
    const std::string& Problem() const { return problem_; }
    bool InsideFrame() const { return header_.size() != 0 || payloadWanted_ != 0; }

private:
    void StartFrame();
    void EndFrame();
    void Garble(std::string problem);

    State state_ = State::Reading;
    std::string header_;
    FrameKind kind_ = FrameKind::Progress;
    std::uint64_t payloadWanted_ = 0;
    std::string payload_;
    std::uint64_t progress_ = 0;
    std::int32_t failureCode_ = 0;
    std::string failureReason_;
    std::string problem_;
};

} // namespace outlook::pst
