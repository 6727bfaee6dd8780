// What the caller of a long read hears of it and how it ends one early. A caller sets a
// watch for its own thread while it calls into a session (Connect, a folder's items);
// the file readers deep below report to it, so the layers in between need not pass it on.
//
//     std::atomic<bool> stop{false};
//     outlook::WatchedReading watched({[](const fs::path& file, std::uint64_t done) {...}, &stop});
//     application.Connect(); // another thread may set stop meanwhile
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace outlook {

struct ReadingWatch {
    // The file being read and how many of its folders and items are done so far (0 when
    // it is begun); called on the reading thread, often, so it must be cheap.
    std::function<void(const std::filesystem::path& file, std::uint64_t done)> Progress;
    // Set from any thread to end the reading: a reader program is ended, the read fails
    // with OutlookError and nothing more is asked of the user.
    const std::atomic<bool>* Stop = nullptr;
};

// Sets the watch for the calling thread until it goes out of scope (the previous one
// comes back).
class WatchedReading {
public:
    explicit WatchedReading(const ReadingWatch& watch);
    ~WatchedReading();
    WatchedReading(const WatchedReading&) = delete;
    WatchedReading& operator=(const WatchedReading&) = delete;

private:
    const ReadingWatch* previous_;
};

// The calling thread's watch; null when none is set.
const ReadingWatch* CurrentReadingWatch();
// Whether the calling thread's reading has been asked to stop.
bool ReadingStopRequested();
// Tells the calling thread's watch, if any, of a file begun or of work done on it.
void ReportReading(const std::filesystem::path& file, std::uint64_t done);

} // namespace outlook
