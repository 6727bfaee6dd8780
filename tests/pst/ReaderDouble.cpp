// A stand-in for kvx-pstread that misbehaves on request, for the tests of how the program
// runs its reader. The scenario is the stem of the data file's name; any other name is
// read for real, as kvx-pstread reads it.
#include "outlook/pst/PstFileReader.h"
#include "outlook/pst/ReaderProtocol.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

void Send(const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

long ProcessId() {
#if defined(_WIN32)
    return static_cast<long>(GetCurrentProcessId());
#else
    return static_cast<long>(::getpid());
#endif
}

// Ends as a crashed program ends: by a signal here, with an exception's status on Windows
// (raised without a real fault, so that no system debugger steps in).
[[noreturn]] void Crash() {
#if defined(_WIN32)
    TerminateProcess(GetCurrentProcess(), 0xC0000005u);
#endif
    std::abort();
}

void SleepForAnHour() {
    std::this_thread::sleep_for(std::chrono::hours(1));
}

} // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (argc < 3)
        return 2;
    const std::string path = argv[2];
    const std::string scenario = std::filesystem::path(path).stem().string();
    using namespace outlook::pst;

    if (scenario == "crash")
        Crash();
    if (scenario == "exit3")
        std::_Exit(3);
    if (scenario == "silent")
        SleepForAnHour();
    if (scenario == "garbage") {
        Send("hello, world\n");
        std::_Exit(0);
    }
    if (scenario == "cut") {
        Send(AnswerFrame(std::string(1000, 'x')).substr(0, 20));
        std::_Exit(0);
    }
    if (scenario.rfind("slow-", 0) == 0) {
        // Works for the given milliseconds, reporting progress every 100 ms.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stoi(scenario.substr(5)));
        for (std::uint64_t done = 1; std::chrono::steady_clock::now() < until; ++done) {
            Send(ProgressFrame(done));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    std::string answer = AnswerFrame(
        std::string(argv[1]) == "items"
            ? ReadFolderItems(path, static_cast<std::uint32_t>(std::stoul(argv[3])), Teardown::LeaveToProcessExit)
            : ReadStore(path, Teardown::LeaveToProcessExit));
    if (scenario == "linger") {
        // Answers, but the output stays open: the caller must not wait for its end.
        std::ofstream(path + ".pid") << ProcessId();
        Send(answer);
        SleepForAnHour();
    }
    Send(answer);
    std::_Exit(0);
}
