// What a reader of a data file tells its watcher while it works, and the little-endian
// numbers it reads: shared by our reader and the test's reference reader.
#pragma once

#include <cstdint>
#include <functional>

namespace outlook::pst {

// Hears the count of folders and items handled so far, after each one.
using ProgressSink = std::function<void(std::uint64_t done)>;

// Counts the folders and items handled, for the watcher of the reading process.
class Progress {
public:
    explicit Progress(const ProgressSink& sink) : sink_(sink) {}
    void Step() {
        ++done_;
        Tick();
    }
    // A sign of work that is not a folder or an item: a read from the file.
    void Tick() {
        if (sink_)
            sink_(done_);
    }

private:
    const ProgressSink& sink_;
    std::uint64_t done_ = 0;
};

inline std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t U64(const std::uint8_t* p) {
    return U32(p) | (static_cast<std::uint64_t>(U32(p + 4)) << 32);
}

} // namespace outlook::pst
