// The document's file operations on Windows, by the wide-character calls, so that any name
// the file system holds opens.
#include "contacts/FileSystem.h"

#include "platform/SystemText.h"

#include <windows.h>

#include <atomic>
#include <string>

namespace contacts {
namespace {

// Falls back to the bare number when the system has no text for the code, so a message never ends
// without a reason: 5 without text gives "Error 5".
std::string Reason(DWORD error) {
    std::string reason = platform::SystemErrorText(error);
    return reason.empty() ? "Error " + std::to_string(error) : reason;
}

std::wstring FolderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return L".";
    }
    return path.substr(0, slash == 0 ? 1 : slash);
}

std::wstring BaseOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string ReadWholeFile(const std::filesystem::path& path) {
    // Sharing both reads and writes lets the open succeed while another program holds the file
    // open for writing.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ThrowOpen(path, Reason(GetLastError()));
    }
    std::string bytes;
    LARGE_INTEGER size{};
    // The size is only a hint that spares reallocations. The loop below reads until the end
    // whatever it says, so a failed query or a file that grows meanwhile does no harm.
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    char buffer[1 << 16];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &read, nullptr)) {
            // Taken before CloseHandle, which may overwrite the thread's last error.
            const DWORD error = GetLastError();
            CloseHandle(file);
            ThrowOpen(path, Reason(error));
        }
        // A successful read of zero bytes is the end of the file.
        if (read == 0) {
            break;
        }
        bytes.append(buffer, read);
    }
    CloseHandle(file);
    return bytes;
}

// A valid file means the temporary is still open, and a non-empty temporary that is not committed
// is left for the destructor to delete. exists chooses in Commit between replacing and moving.
struct ReplacingFileSink::Impl {
    std::filesystem::path shown; // the path as the caller gave it, for messages
    std::wstring target;
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    bool exists = false;
    bool committed = false;
};

// Prepares a temporary file beside the target. The target itself is only probed here; its content
// stays as it is until Commit.
ReplacingFileSink::ReplacingFileSink(const std::filesystem::path& path) : impl_(new Impl) {
    Impl& d = *impl_;
    d.shown = path;
    d.target = path.native();
    // The destructor does not run for a constructor that throws, so impl_ is freed in the handler.
    // Nothing throws once the temporary is open, so no handle needs closing there.
    try {
        const DWORD attributes = GetFileAttributesW(d.target.c_str());
        d.exists = attributes != INVALID_FILE_ATTRIBUTES;
        if (d.exists) {
            if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
                ThrowOpen(path, Reason(ERROR_ACCESS_DENIED));
            }
            // Opening for writing is the one sure test that the file may be replaced: it
            // also catches a file that another program holds open.
            HANDLE probe = CreateFileW(d.target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (probe == INVALID_HANDLE_VALUE) {
                ThrowOpen(path, Reason(GetLastError()));
            }
            // Closed at once: the probe does not share deletion, so left open it would block the
            // later replacement.
            CloseHandle(probe);
        }
        // Shared by the sinks of this process, so two of them never try the same number until it
        // wraps; the process id keeps other processes apart.
        static std::atomic<unsigned> counter{0};
        // With process 42, counter 0 and tick count 1234567, "C:\x\a.xml" gives
        // "C:\x\.a.xml.42.0.234567.tmp". Staying in the target's folder keeps the final step a
        // rename.
        const std::wstring stem =
            FolderOf(d.target) + L"\\." + BaseOf(d.target) + L"." + std::to_wstring(GetCurrentProcessId()) + L".";
        DWORD error = ERROR_SUCCESS;
        for (int attempt = 0; attempt < 100 && d.file == INVALID_HANDLE_VALUE; ++attempt) {
            d.temporary = stem + std::to_wstring(counter.fetch_add(1)) + L"." +
                          std::to_wstring(GetTickCount64() % 1000000) + L".tmp";
            d.file =
                CreateFileW(d.temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            error = GetLastError();
            // CREATE_NEW refuses a name already taken, so no other file is overwritten. Only that
            // refusal is worth another name; other errors end the loop.
            if (d.file == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
                break;
            }
        }
        if (d.file == INVALID_HANDLE_VALUE) {
            d.temporary.clear();
            if (d.exists) {
                ThrowOpen(path, Reason(error));
            }
            ThrowCreate(path, Reason(error));
        }
    } catch (...) {
        delete impl_;
        throw;
    }
}

ReplacingFileSink::~ReplacingFileSink() {
    // Closing comes first, because the temporary was opened without sharing and could not be
    // deleted while open.
    if (impl_->file != INVALID_HANDLE_VALUE) {
        CloseHandle(impl_->file);
    }
    if (!impl_->committed && !impl_->temporary.empty()) {
        DeleteFileW(impl_->temporary.c_str());
    }
    delete impl_;
}

void ReplacingFileSink::Write(const char* data, std::size_t size) {
    Impl& d = *impl_;
    while (size > 0) {
        // WriteFile takes a 32-bit count, so large blocks go in pieces of at most 1 GiB: 2.5 GiB
        // takes pieces of 1, 1 and 0.5.
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(d.file, data, chunk, &written, nullptr)) {
            ThrowWrite(d.shown, Reason(GetLastError()));
        }
        // Success without progress would keep the loop running forever, so it counts as a write
        // fault.
        if (written == 0) {
            ThrowWrite(d.shown, Reason(ERROR_WRITE_FAULT));
        }
        data += written;
        size -= written;
    }
}

// Flush, close and rename must come in this order, so that the content is on disk before it takes
// the target's name. No Write may follow, as the handle is gone. A new file is moved without
// permission to overwrite, so the move fails if the name has been taken meanwhile.
void ReplacingFileSink::Commit() {
    Impl& d = *impl_;
    if (!FlushFileBuffers(d.file)) {
        ThrowWrite(d.shown, Reason(GetLastError()));
    }
    HANDLE file = d.file;
    // Forgotten before the close, so that the destructor does not close the handle a second time
    // if this one fails.
    d.file = INVALID_HANDLE_VALUE;
    if (!CloseHandle(file)) {
        ThrowWrite(d.shown, Reason(GetLastError()));
    }
    // Replacing keeps the old file's attributes and access rights on the new content.
    const BOOL placed = d.exists ? ReplaceFileW(d.target.c_str(), d.temporary.c_str(), nullptr,
                                                REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                                 : MoveFileExW(d.temporary.c_str(), d.target.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!placed) {
        ThrowWrite(d.shown, Reason(GetLastError()));
    }
    // From here the temporary name no longer belongs to this sink, and the destructor must not
    // delete it.
    d.committed = true;
}

} // namespace contacts
