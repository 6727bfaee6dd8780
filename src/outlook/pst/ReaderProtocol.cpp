/*
 * Builds frames as strings and takes them apart again from a byte stream. FrameReader::Feed
 * accepts pieces of whatever size, filling header_ first and then payload_; StartFrame checks a
 * complete header, and EndFrame acts on a complete payload. An answer, a failure or a bad header
 * moves state_ out of Reading, after which Feed ignores further bytes and Wanted returns 0.
 */
#include "outlook/pst/ReaderProtocol.h"

#include <algorithm>

namespace outlook::pst {
namespace {

// Overwrites in place, so `out` must already hold at + bytes characters; 0x0102 in two bytes is
// stored as 02 01.
void PutLe(std::string& out, std::size_t at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint64_t GetLe(std::string_view in, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    // Each char goes through unsigned char, because a negative one would sign-extend and set all
    // the higher bits of v.
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)])) << (8 * i);
    return v;
}

std::string Header(FrameKind kind, std::uint64_t size) {
    std::string h(kFrameHeaderSize, '\0');
    h[0] = static_cast<char>(kind);
    PutLe(h, 1, size, 8);
    return h;
}

} // namespace

std::string ProgressFrame(std::uint64_t done) {
    std::string f = Header(FrameKind::Progress, 8);
    f.resize(kFrameHeaderSize + 8);
    PutLe(f, kFrameHeaderSize, done, 8);
    return f;
}

std::string AnswerFrame(std::string payload) {
    // The size is taken before insert runs, so the header counts the payload alone.
    payload.insert(0, Header(FrameKind::Answer, payload.size()));
    return payload;
}

std::string FailureFrame(std::int32_t code, std::string_view reason) {
    // Leaves 65532 bytes of text at most: with the 4-byte code, a longer reason would exceed
    // kMaxFailureSize and StartFrame would refuse the frame.
    reason = reason.substr(0, kMaxFailureSize - 4);
    std::string f = Header(FrameKind::Failure, 4 + reason.size());
    f.resize(kFrameHeaderSize + 4);
    PutLe(f, kFrameHeaderSize, static_cast<std::uint32_t>(code), 4);
    f.append(reason);
    return f;
}

std::size_t FrameReader::Wanted() const {
    if (state_ != State::Reading)
        return 0;
    if (header_.size() < kFrameHeaderSize)
        return kFrameHeaderSize - header_.size();
    // An answer may announce up to 1 << 34 bytes, more than a 32-bit size_t holds; the cap keeps
    // the cast exact.
    return static_cast<std::size_t>(std::min<std::uint64_t>(payloadWanted_, std::uint64_t{1} << 30));
}

std::size_t FrameReader::Feed(const char* data, std::size_t size) {
    std::size_t progressFrames = 0;
    while (size != 0 && state_ == State::Reading) {
        if (header_.size() < kFrameHeaderSize) {
            const std::size_t n = std::min(size, kFrameHeaderSize - header_.size());
            header_.append(data, n);
            data += n;
            size -= n;
            if (header_.size() == kFrameHeaderSize) {
                StartFrame();
                // With no payload to come, the branch below would never end this frame. Only an
                // empty answer gets here, as the other kinds need at least 4 bytes.
                if (state_ == State::Reading && payloadWanted_ == 0)
                    EndFrame();
            }
            continue;
        }
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, payloadWanted_));
        payload_.append(data, n);
        data += n;
        size -= n;
        payloadWanted_ -= n;
        if (payloadWanted_ == 0) {
            if (kind_ == FrameKind::Progress)
                ++progressFrames;
            EndFrame();
        }
    }
    return progressFrames;
}

void FrameReader::StartFrame() {
    const auto kind = static_cast<FrameKind>(header_[0]);
    const std::uint64_t size = GetLe(header_, 1, 8);
    switch (kind) {
    case FrameKind::Progress:
        if (size != 8)
            return Garble("a progress report of " + std::to_string(size) + " bytes");
        break;
    case FrameKind::Answer:
        if (size > kMaxAnswerSize)
            return Garble("an answer of " + std::to_string(size) + " bytes");
        // The length came from the other process: reserve no more than a sane amount,
        // and let the rest grow as it arrives.
        payload_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size, std::uint64_t{1} << 28)));
        break;
    case FrameKind::Failure:
        if (size < 4 || size > kMaxFailureSize)
            return Garble("a failure report of " + std::to_string(size) + " bytes");
        break;
    default:
        return Garble("a frame of unknown kind " + std::to_string(static_cast<unsigned char>(header_[0])));
    }
    // Set only once the length has passed its check; a garbled header leaves payloadWanted_ at 0.
    kind_ = kind;
    payloadWanted_ = size;
}

void FrameReader::EndFrame() {
    // An empty header_ makes Feed collect a new header next. An answer's payload_ is kept for
    // TakeAnswer.
    header_.clear();
    switch (kind_) {
    case FrameKind::Progress:
        progress_ = GetLe(payload_, 0, 8);
        payload_.clear();
        break;
    case FrameKind::Answer:
        state_ = State::Answered;
        break;
    case FrameKind::Failure:
        // Through uint32_t, so that bytes FF FF FF FF come back as -1.
        failureCode_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(GetLe(payload_, 0, 4)));
        failureReason_ = payload_.substr(4);
        payload_.clear();
        state_ = State::Failed;
        break;
    }
}

void FrameReader::Garble(std::string problem) {
    state_ = State::Garbled;
    problem_ = std::move(problem);
    header_.clear();
    payload_.clear();
}

} // namespace outlook::pst
