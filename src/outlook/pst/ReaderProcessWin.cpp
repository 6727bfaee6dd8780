// Windows: the reader program started with CreateProcessW, its answer read from a pipe of
// which it inherits only its own end. The frames, the inactivity rule and the outcomes
// are those of the POSIX build.
#include "outlook/pst/ReaderProcess.h"

#include "outlook/pst/ReaderProtocol.h"
#include "platform/SystemText.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

namespace outlook::pst {
namespace {

// The system's own sentence for an error code, without the full stop it ends with.
std::string SystemMessage(DWORD code) {
    std::string message = platform::SystemErrorText(code);
    if (message.empty())
        return "error " + std::to_string(code);
    while (!message.empty() && (message.back() == '.' || message.back() == ' '))
        message.pop_back();
    return message;
}

using platform::AnsiFromWide;
using platform::WideFromAnsi;

class Handle {
public:
    explicit Handle(HANDLE h = nullptr) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }
    void Close() {
        if (h_)
            CloseHandle(h_);
        h_ = nullptr;
    }
    HANDLE Release() {
        HANDLE h = h_;
        h_ = nullptr;
        return h;
    }

private:
    HANDLE h_;
};

std::string Describe(DWORD code) {
    // NTSTATUS codes of errors (a crash, an abort through the system) have their top bits set.
    if (code >= 0xC0000000u) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
        return std::string("crashed (") + hex + ")";
    }
    return "ended with status " + std::to_string(code);
}

// A started reader, in a job that ends it should this process end first: ended and
// waited for on every way out of RunReader, exceptions included.
class Child {
public:
    Child(HANDLE process, HANDLE job) : process_(process), job_(job) {}
    ~Child() { EndNow(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Waits up to `grace` for the program to end by itself, then terminates it and waits
    // again with a deadline; returns how it ended.
    std::string End(std::chrono::milliseconds grace) {
        if (!process_)
            return "already ended";
        DWORD waited = WaitForSingleObject(process_.get(), static_cast<DWORD>(grace.count()));
        if (waited != WAIT_OBJECT_0) {
            TerminateProcess(process_.get(), 1);
            waited = WaitForSingleObject(process_.get(), 10000);
        }
        std::string how = "did not end when terminated";
        DWORD code = 0;
        if (waited == WAIT_OBJECT_0 && GetExitCodeProcess(process_.get(), &code))
            how = Describe(code);
        process_.Close();
        job_.Close(); // the job kills whatever the reader may have started
        return how;
    }
    void EndNow() { End(std::chrono::milliseconds(0)); }

private:
    Handle process_;
    Handle job_;
};

// Quotes one argument so that the C runtime's parser gives it back unchanged: backslashes
// count only before a quote, so those are doubled, and so are those at the very end.
std::wstring QuoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    for (auto it = argument.begin();; ++it) {
        std::size_t backslashes = 0;
        while (it != argument.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == argument.end()) {
            out.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            out.append(backslashes * 2 + 1, L'\\');
            out.push_back(L'"');
        } else {
            out.append(backslashes, L'\\');
            out.push_back(*it);
        }
    }
    out.push_back(L'"');
    return out;
}

// The attribute list that lets the child inherit exactly the given handles.
class InheritedHandles {
public:
    explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_ = std::make_unique<char[]>(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
        if (!InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
            list_ = nullptr;
            return;
        }
        if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                       handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
            DeleteProcThreadAttributeList(list_);
            list_ = nullptr;
        }
    }
    ~InheritedHandles() {
        if (list_)
            DeleteProcThreadAttributeList(list_);
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

private:
    std::vector<HANDLE> handles_;
    std::unique_ptr<char[]> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// An inheritable copy of a handle of ours, for the child's standard handles.
HANDLE InheritableCopy(HANDLE h) {
    HANDLE copy = nullptr;
    if (!h || h == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

// A job whose last handle, when closed, ends every process in it.
HANDLE KillOnCloseJob() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return job;
}

// An overlapped read into `buffer`; cancelled and completed before the buffer goes away.
class PendingRead {
public:
    PendingRead(HANDLE pipe, HANDLE event) : pipe_(pipe) { overlapped_.hEvent = event; }
    ~PendingRead() { Cancel(); }
    PendingRead(const PendingRead&) = delete;
    PendingRead& operator=(const PendingRead&) = delete;

    // Starts a read; false with the error when it failed at once.
    bool Start(char* buffer, DWORD size, DWORD& error) {
        ResetEvent(overlapped_.hEvent);
        if (ReadFile(pipe_, buffer, size, nullptr, &overlapped_) || GetLastError() == ERROR_IO_PENDING) {
            pending_ = true;
            return true;
        }
        error = GetLastError();
        return false;
    }
    // The bytes of the finished read; false with the error (ERROR_BROKEN_PIPE at the end).
    bool Finish(DWORD& bytes, DWORD& error) {
        pending_ = false;
        if (GetOverlappedResult(pipe_, &overlapped_, &bytes, FALSE))
            return true;
        error = GetLastError();
        return false;
    }
    void Cancel() {
        if (!pending_)
            return;
        DWORD ignored = 0;
        CancelIoEx(pipe_, &overlapped_);
        GetOverlappedResult(pipe_, &overlapped_, &ignored, TRUE);
        pending_ = false;
    }

private:
    HANDLE pipe_;
    OVERLAPPED overlapped_{};
    bool pending_ = false;
};

} // namespace

ReaderOutcome RunReader(const std::string& program, const std::vector<std::filesystem::path>& arguments,
                        std::chrono::milliseconds inactivity, const std::function<void(std::uint64_t)>& progress,
                        const std::atomic<bool>* stop) {
    // Anonymous pipes cannot be waited on with a deadline; a named pipe of one instance,
    // unique to this call and closed to other machines, can. Our end is overlapped and
    // not inheritable.
    static std::atomic<unsigned> serial{0};
    const std::wstring name = L"\\\\.\\pipe\\kvx-pstread-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++serial) + L"-" + std::to_wstring(GetTickCount64());
    Handle readEnd(CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 1 << 20, 0, nullptr));
    if (!readEnd)
        return Outcome(ReaderOutcome::Kind::NotStarted, "no pipe: " + SystemMessage(GetLastError()));
    // The child's end is inheritable, but only the child is let to inherit it (the handle
    // list below); a program that another thread starts without a list could still take
    // it, which no code of ours does.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle writeEnd(
        CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!writeEnd)
        return Outcome(ReaderOutcome::Kind::NotStarted, "no pipe: " + SystemMessage(GetLastError()));
    // It reads nothing; what it says on standard error goes where ours goes.
    Handle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    Handle errors(InheritableCopy(GetStdHandle(STD_ERROR_HANDLE)));
    std::vector<HANDLE> handles{writeEnd.get()};
    if (input)
        handles.push_back(input.get());
    if (errors)
        handles.push_back(errors.get());
    InheritedHandles inherited(handles);
    if (!inherited.get())
        return Outcome(ReaderOutcome::Kind::NotStarted, "no handle list: " + SystemMessage(GetLastError()));

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = writeEnd.get();
    startup.StartupInfo.hStdError = errors.get();
    startup.lpAttributeList = inherited.get();

    // The program by its full path (lpApplicationName), never looked up through PATH; the
    // command line only carries the arguments as the child's C runtime will split them.
    const std::wstring application = WideFromAnsi(program);
    std::wstring commandLine = QuoteArgument(application);
    for (const std::filesystem::path& a : arguments)
        commandLine += L" " + QuoteArgument(a.native());

    Handle job(KillOnCloseJob());
    PROCESS_INFORMATION started{};
    // Suspended until it is in the job, so nothing it starts escapes the job. Under Wine a
    // start now and then fails with ERROR_INTERNAL_ERROR, the new process having died
    // while Wine set it up (seen about once in ten runs of the test suite): that start is
    // tried again, twice at most. Any other failure is final.
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                           EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr,
                           &startup.StartupInfo, &started))
            break;
        const DWORD error = GetLastError();
        if (error != ERROR_INTERNAL_ERROR || attempt == 3)
            return Outcome(ReaderOutcome::Kind::NotStarted, SystemMessage(error));
        Sleep(50);
    }
    Handle thread(started.hThread);
    // A job of ours may be refused (an older system inside a job of its own): the reader
    // is then ended by TerminateProcess alone.
    if (job && !AssignProcessToJobObject(job.get(), started.hProcess))
        job.Close();
    Child child(started.hProcess, job.Release());
    ResumeThread(thread.get());
    thread.Close();
    writeEnd.Close();
    input.Close();
    errors.Close();

    Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event)
        return Outcome(ReaderOutcome::Kind::Ended, "its answer could not be awaited: " + SystemMessage(GetLastError()));
    FrameReader frames;
    std::vector<char> buffer(1 << 20);
    PendingRead read(readEnd.get(), event.get());
    // A closed pipe is the reader's own end; any other failure is ours to end it for.
    auto readFailed = [&](DWORD error) {
        if (error == ERROR_BROKEN_PIPE) {
            const bool cutOff = frames.InsideFrame();
            std::string how = child.End(std::chrono::seconds(2));
            return Outcome(ReaderOutcome::Kind::Ended, cutOff ? "its answer was cut off; " + how : how);
        }
        child.EndNow();
        return Outcome(ReaderOutcome::Kind::Ended, "its answer could not be read: " + SystemMessage(error));
    };
    auto lastSign = std::chrono::steady_clock::now();
    std::uint64_t reported = 0;
    for (;;) {
        // Never more than the frames announce: the answer's last byte ends the reading,
        // whether or not the program has closed its end yet.
        const DWORD want = static_cast<DWORD>(std::min(frames.Wanted(), buffer.size()));
        DWORD error = 0;
        if (!read.Start(buffer.data(), want, error)) {
            return readFailed(error);
        }
        for (;;) {
            if (stop != nullptr && stop->load()) {
                read.Cancel();
                child.EndNow();
                return Outcome(ReaderOutcome::Kind::Stopped, {});
            }
            const auto left = lastSign + inactivity - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) {
                read.Cancel();
                child.EndNow();
                return Outcome(ReaderOutcome::Kind::StoppedMoving, {});
            }
            auto wait = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            if (stop != nullptr)
                wait = std::min<long long>(wait, kStopLatency.count());
            const DWORD waited =
                WaitForSingleObject(event.get(), static_cast<DWORD>(std::min<long long>(wait, INFINITE - 1)));
            if (waited == WAIT_OBJECT_0)
                break;
            if (waited != WAIT_TIMEOUT) {
                const std::string reason = SystemMessage(GetLastError());
                read.Cancel();
                child.EndNow();
                return Outcome(ReaderOutcome::Kind::Ended, "its answer could not be awaited: " + reason);
            }
        }
        DWORD n = 0;
        if (!read.Finish(n, error)) {
            return readFailed(error);
        }
        if (n == 0)
            continue;
        frames.Feed(buffer.data(), n);
        lastSign = std::chrono::steady_clock::now();
        if (progress && frames.Progress() != reported)
            progress(reported = frames.Progress());
        if (std::optional<ReaderOutcome> settled = SettledBy(frames)) {
            child.EndNow();
            return *settled;
        }
    }
}

std::string FindReaderProgram() {
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (n == 0)
            return {};
        if (n < self.size()) {
            self.resize(n);
            break;
        }
        self.resize(self.size() * 2);
    }
    const std::wstring dir = self.substr(0, self.find_last_of(L"\\/") + 1);
    const std::wstring candidate = dir + WideFromAnsi(kReaderProgramName) + L".exe";
    const DWORD attributes = GetFileAttributesW(candidate.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    return AnsiFromWide(candidate);
}

} // namespace outlook::pst
