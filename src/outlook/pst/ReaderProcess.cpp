#include "outlook/pst/ReaderProcess.h"

#include "outlook/pst/ReaderProtocol.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace outlook::pst {
namespace {

std::string Describe(int status) {
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status))
        return "ended with status " + std::to_string(WEXITSTATUS(status));
    return "ended abnormally";
}

// A started reader: ends and reaps it on every way out of RunReader, exceptions included.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child() { EndNow(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Waits up to `grace` for the program to end by itself, then kills it; returns how it
    // ended. Reaping is polled, never a wait without a deadline: a process stuck in the
    // kernel (a dead network disk) stays a zombie rather than hanging the window.
    std::string End(std::chrono::milliseconds grace) {
        if (pid_ <= 0)
            return "already ended";
        const auto killAt = std::chrono::steady_clock::now() + grace;
        const auto giveUpAt = killAt + std::chrono::seconds(10);
        bool killed = false;
        for (;;) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                pid_ = -1;
                return Describe(status);
            }
            if (r < 0 && errno != EINTR) {
                pid_ = -1;
                return std::string("lost: ") + std::strerror(errno);
            }
            const auto now = std::chrono::steady_clock::now();
            if (!killed && now >= killAt) {
                ::kill(pid_, SIGKILL);
                killed = true;
            }
            if (now >= giveUpAt) {
                pid_ = -1;
                return "did not end when killed";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(killed ? 1 : 5));
        }
    }
    void EndNow() { End(std::chrono::milliseconds(0)); }

private:
    pid_t pid_;
};

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// The spawn's settings, released however the spawn goes.
struct SpawnSettings {
    posix_spawn_file_actions_t Actions;
    posix_spawnattr_t Attributes;
    SpawnSettings() {
        posix_spawn_file_actions_init(&Actions);
        posix_spawnattr_init(&Attributes);
    }
    ~SpawnSettings() {
        posix_spawn_file_actions_destroy(&Actions);
        posix_spawnattr_destroy(&Attributes);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
};

bool IsProgram(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

} // namespace

ReaderOutcome RunReader(const std::string& program, const std::vector<std::filesystem::path>& arguments,
                        std::chrono::milliseconds inactivity, const std::function<void(std::uint64_t)>& progress,
                        const std::atomic<bool>* stop) {
    int fds[2];
    // Close-on-exec from the start: a program that another thread starts meanwhile must
    // not inherit the write end, or the end of our reader would go unnoticed.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return Outcome(ReaderOutcome::Kind::NotStarted, std::string("no pipe: ") + std::strerror(errno));
    Fd readEnd(fds[0]), writeEnd(fds[1]);
#if defined(F_SETPIPE_SZ)
    // Fewer wake-ups for answers of megabytes; the system may refuse, which costs nothing.
    ::fcntl(readEnd.get(), F_SETPIPE_SZ, 1 << 20);
#endif

    SpawnSettings settings;
    // The program's standard output is the pipe (dup2 clears close-on-exec on the copy);
    // it reads nothing.
    posix_spawn_file_actions_adddup2(&settings.Actions, writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&settings.Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Descriptors that other code of this process left inheritable are none of its business.
    posix_spawn_file_actions_addclosefrom_np(&settings.Actions, STDERR_FILENO + 1);
#endif
    // The calling thread's blocked signals and ignored SIGPIPE are not the program's.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&settings.Attributes, &none);
    posix_spawnattr_setsigdefault(&settings.Attributes, &defaults);
    posix_spawnattr_setflags(&settings.Attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> args;
    args.push_back(program);
    for (const std::filesystem::path& a : arguments)
        args.push_back(a.native());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawn, not posix_spawnp: the program is named by its full path, never looked
    // up through PATH. It starts the program without copying this process.
    const int rc = ::posix_spawn(&pid, program.c_str(), &settings.Actions, &settings.Attributes, argv.data(), environ);
    writeEnd.Close();
    if (rc != 0)
        return Outcome(ReaderOutcome::Kind::NotStarted, std::strerror(rc));
    Child child(pid);

    FrameReader frames;
    std::vector<char> buffer(1 << 20);
    auto lastSign = std::chrono::steady_clock::now();
    std::uint64_t reported = 0;
    for (;;) {
        if (stop != nullptr && stop->load()) {
            child.EndNow();
            return Outcome(ReaderOutcome::Kind::Stopped, {});
        }
        const auto left = lastSign + inactivity - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            child.EndNow();
            return Outcome(ReaderOutcome::Kind::StoppedMoving, {});
        }
        // Rounded up, so that the loop does not spin through the last millisecond.
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        if (stop != nullptr)
            wait = std::min<long long>(wait, kStopLatency.count());
        pollfd p{readEnd.get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(wait, 1 << 30)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            const std::string reason = std::strerror(errno);
            child.EndNow();
            return Outcome(ReaderOutcome::Kind::Ended, "its answer could not be awaited: " + reason);
        }
        if (ready == 0)
            continue;
        // Never more than the frames announce: the answer's last byte ends the reading,
        // whether or not the program has closed its end yet.
        const std::size_t want = std::min(frames.Wanted(), buffer.size());
        const ssize_t n = ::read(readEnd.get(), buffer.data(), want);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0) {
            const std::string reason = std::strerror(errno);
            child.EndNow();
            return Outcome(ReaderOutcome::Kind::Ended, "its answer could not be read: " + reason);
        }
        if (n == 0) {
            const bool cutOff = frames.InsideFrame();
            std::string how = child.End(std::chrono::seconds(2));
            return Outcome(ReaderOutcome::Kind::Ended, cutOff ? "its answer was cut off; " + how : how);
        }
        frames.Feed(buffer.data(), static_cast<std::size_t>(n));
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
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    const std::filesystem::path dir = self.parent_path();
    for (const std::filesystem::path& candidate :
         {dir / kReaderProgramName, dir / ".." / "libexec" / "kvx_importer" / kReaderProgramName})
        if (IsProgram(candidate))
            return candidate.lexically_normal().string();
#if defined(KVX_BUILD_TREE) && defined(KVX_PSTREAD_BUILT)
    // Tests and tools of the build tree live in folders of their own; the reader built
    // with them is theirs. Installed programs never reach into a build tree.
    const std::string tree = std::string(KVX_BUILD_TREE) + "/";
    if (self.string().rfind(tree, 0) == 0 && IsProgram(KVX_PSTREAD_BUILT))
        return KVX_PSTREAD_BUILT;
#endif
    return {};
}

} // namespace outlook::pst
