#include "outlook/ReadingWatch.h"

namespace outlook {

namespace {

thread_local const ReadingWatch* current = nullptr;

} // namespace

WatchedReading::WatchedReading(const ReadingWatch& watch) : previous_(current) {
    current = &watch;
}

WatchedReading::~WatchedReading() {
    current = previous_;
}

const ReadingWatch* CurrentReadingWatch() {
    return current;
}

bool ReadingStopRequested() {
    return current != nullptr && current->Stop != nullptr && current->Stop->load();
}

void ReportReading(const std::filesystem::path& file, std::uint64_t done) {
    if (current != nullptr && current->Progress)
        current->Progress(file, done);
}

} // namespace outlook
