/*
 * Reads files whole and replaces them by way of a temporary file, using POSIX calls. The
 * constructor settles the real target, checks that it may be written and opens the temporary file
 * beside it; Write fills that file, and Commit syncs, closes and renames it over the target.
 * Commit comes once, after the last Write, because it gives up the descriptor. The destructor
 * removes the temporary file unless the rename went through.
 */
#include "contacts/FileSystem.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace contacts {
namespace {

std::string Reason(int error) {
    return std::generic_category().message(error);
}

// a/b.xml gives a, /b.xml gives /, and a bare b.xml gives the current folder.
std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// A symbolic link is followed, so that the file it points to is the one replaced.
std::string ResolveTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string resolved(real);
            std::free(real);
            return resolved;
        }
    }
    return path;
}

} // namespace

std::string ReadWholeFile(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        ThrowOpen(path, Reason(errno));
    std::string bytes;
    struct stat st {};
    // The size is only a hint for reserving memory; the loop below reads until the end, so a file
    // that grows or reports no size is still read on.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved first, since close may change errno.
            int error = errno;
            ::close(fd);
            ThrowOpen(path, Reason(error));
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

struct ReplacingFileSink::Impl {
    std::filesystem::path shown; // the path as the caller gave it, for messages
    std::string target;
    std::string temporary;
    int fd = -1;
    bool committed = false;
};

ReplacingFileSink::ReplacingFileSink(const std::filesystem::path& path) : impl_(new Impl) {
    Impl& d = *impl_;
    d.shown = path;
    d.target = ResolveTarget(path.native());
    struct stat st {};
    const bool exists = ::stat(d.target.c_str(), &st) == 0;
    try {
        if (exists) {
            if (S_ISDIR(st.st_mode))
                ThrowOpen(path, Reason(EISDIR));
            // A file without any write permission counts as read-only even for root, who
            // could otherwise replace it without a word.
            if (::access(d.target.c_str(), W_OK) != 0)
                ThrowOpen(path, Reason(errno));
            if ((st.st_mode & 0222) == 0)
                ThrowOpen(path, Reason(EACCES));
        }
        static std::atomic<unsigned> counter{0};
        const std::string folder = FolderOf(d.target);
        const std::string base =
            d.target.substr(d.target.rfind('/') == std::string::npos ? 0 : d.target.rfind('/') + 1);
        int error = 0;
        for (int attempt = 0; attempt < 100 && d.fd < 0; ++attempt) {
            auto tick = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
            // In the target's own folder, since rename cannot move a file to another file system.
            // Process id, counter and clock make a clash unlikely: /m/CONTACTS.XML may give
            // /m/.CONTACTS.XML.41.0.123456.tmp.
            d.temporary = folder + "/." + base + "." + std::to_string(::getpid()) + "." +
                          std::to_string(counter.fetch_add(1)) + "." + std::to_string(tick % 1000000) + ".tmp";
            // O_EXCL refuses a name already taken, so no other file is overwritten; only that
            // refusal leads to another try, up to 100 in all.
            d.fd = ::open(d.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            error = errno;
            if (d.fd < 0 && error != EEXIST)
                break;
        }
        if (d.fd < 0) {
            if (exists)
                ThrowOpen(path, Reason(error));
            ThrowCreate(path, Reason(error));
        }
        if (exists) {
            // Keep the old file's permissions and, where allowed, its owner.
            ::fchmod(d.fd, st.st_mode & 07777);
            if (::fchown(d.fd, st.st_uid, st.st_gid) != 0) {
                // Only root may give a file away; the permissions above are what matters.
            }
        }
    } catch (...) {
        // The destructor does not run when a constructor throws, so impl_ is freed here.
        delete impl_;
        throw;
    }
}

ReplacingFileSink::~ReplacingFileSink() {
    if (impl_->fd >= 0)
        ::close(impl_->fd);
    if (!impl_->committed && !impl_->temporary.empty())
        ::unlink(impl_->temporary.c_str());
    delete impl_;
}

void ReplacingFileSink::Write(const char* data, std::size_t size) {
    Impl& d = *impl_;
    while (size > 0) {
        // write may take fewer bytes than asked: if 4 of 10 go, the next round sends the other 6.
        ssize_t n = ::write(d.fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ThrowWrite(d.shown, Reason(errno));
        // No progress counts as an error, as the loop could otherwise repeat forever.
        if (n == 0)
            ThrowWrite(d.shown, Reason(EIO));
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void ReplacingFileSink::Commit() {
    Impl& d = *impl_;
    // Must precede the rename: otherwise a crash could leave the target's name on a file whose
    // bytes never reached the device.
    if (::fsync(d.fd) != 0)
        ThrowWrite(d.shown, Reason(errno));
    int fd = d.fd;
    // Cleared before close, so that the destructor does not close the same descriptor again, even
    // when close fails.
    d.fd = -1;
    if (::close(fd) != 0)
        ThrowWrite(d.shown, Reason(errno));
    if (::rename(d.temporary.c_str(), d.target.c_str()) != 0)
        ThrowWrite(d.shown, Reason(errno));
    // The temporary name is gone now, so the destructor must not unlink it.
    d.committed = true;
    // Make the rename itself durable; a folder that refuses is no reason to fail a save
    // whose bytes are already in place.
    int folder = ::open(FolderOf(d.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace contacts
