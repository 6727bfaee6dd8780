// kvx-pstread: reads one Outlook data file for the program that started it and answers
// in frames on standard output (see ReaderProtocol.h). A damaged file may make the
// reading crash or loop; that ends this process only.
//
//     kvx-pstread store FILE
//     kvx-pstread items FILE FOLDER-NODE-ID
#include "outlook/ObjectModel.h"
#include "outlook/pst/PstFileReader.h"
#include "outlook/pst/ReaderProtocol.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <new>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>
#endif

namespace {

using outlook::pst::FailureFrame;

// Writes whole frames; a parent that has gone away ends this process with the write.
void Send(const std::string& frame) {
    if (std::fwrite(frame.data(), 1, frame.size(), stdout) != frame.size() || std::fflush(stdout) != 0)
        std::_Exit(4);
}

// Progress goes out at most this often: enough to tell a slow read from a stuck one,
// too seldom to cost anything.
constexpr auto kProgressInterval = std::chrono::milliseconds(200);

class ProgressReporter {
public:
    void operator()(std::uint64_t done) {
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < kProgressInterval)
            return;
        last_ = now;
        Send(outlook::pst::ProgressFrame(done));
    }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

#if defined(_WIN32)
// The file as the program that started us named it: the wide command line holds the name
// whole, where the 8-bit arguments hold only what the ANSI code page spells. It is opened
// by its full name as the system spells it, so that a name with forward slashes or ".."
// reaches the same file whatever the reader's working folder.
std::filesystem::path FileArgument(char**) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring path = arguments != nullptr && count > 2 ? arguments[2] : L"";
    LocalFree(arguments);
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::wstring full(size, L'\0');
    const DWORD n = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (n == 0 || n >= size)
        return path;
    full.resize(n);
    return full;
}
#else
std::filesystem::path FileArgument(char** argv) {
    return argv[2];
}
#endif

std::string Read(int argc, char** argv) {
    const std::string mode = argv[1];
    const std::filesystem::path path = FileArgument(argv);
    ProgressReporter reporter;
    outlook::pst::ProgressSink progress = [&reporter](std::uint64_t done) { reporter(done); };
    // The process ends right after answering: what the reading holds is left to its exit.
    const auto teardown = outlook::pst::Teardown::LeaveToProcessExit;
    if (mode == "store" && argc == 3)
        return outlook::pst::ReadStore(path, teardown, progress);
    if (mode == "items" && argc == 4) {
        char* end = nullptr;
        const unsigned long nid = std::strtoul(argv[3], &end, 10);
        if (end != argv[3] && *end == '\0' && nid <= 0xFFFFFFFFul)
            return outlook::pst::ReadFolderItems(path, static_cast<std::uint32_t>(nid), teardown, progress);
    }
    throw std::invalid_argument("usage: kvx-pstread store FILE | kvx-pstread items FILE FOLDER-NODE-ID");
}

} // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (argc < 3) {
        std::fputs("usage: kvx-pstread store FILE | kvx-pstread items FILE FOLDER-NODE-ID\n", stderr);
        return 2;
    }
    std::string frame;
    try {
        frame = outlook::pst::AnswerFrame(Read(argc, argv));
    } catch (const outlook::OutlookError& e) {
        frame = FailureFrame(e.ResultCode(), e.what());
    } catch (const std::bad_alloc&) {
        frame = FailureFrame(outlook::hresult::E_OUTOFMEMORY_, "it needs more memory than there is");
    } catch (const std::exception& e) {
        frame = FailureFrame(outlook::hresult::E_FAIL_, e.what());
    }
    Send(frame);
    // _Exit: the leak checker of sanitized builds would report what was left to the exit.
    std::_Exit(0);
}
