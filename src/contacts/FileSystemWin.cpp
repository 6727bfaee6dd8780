// The document's file operations on Windows. Paths are 8-bit text in the ANSI code page,
// like every other text of the program; the wide-character calls take them converted.
#include "contacts/FileSystem.h"

#include <windows.h>

#include <atomic>
#include <climits>
#include <string>

namespace jvfs {
namespace {

// The system's own description of an error, without the line break it ends with.
std::string Reason(DWORD error) {
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = length > 0 && text != nullptr ? std::string(text, length) : "Error " + std::to_string(error);
    LocalFree(text);
    while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' || reason.back() == ' ')) {
        reason.pop_back();
    }
    return reason;
}

std::string Message(const char* what, const std::string& path, DWORD error) {
    return std::string(what) + " \"" + path + "\". " + Reason(error);
}

[[noreturn]] void ThrowOpen(const std::string& path, DWORD error) {
    throw EFOpenError(Message("Cannot open file", path, error));
}

[[noreturn]] void ThrowCreate(const std::string& path, DWORD error) {
    throw EFCreateError(Message("Cannot create file", path, error));
}

[[noreturn]] void ThrowWrite(const std::string& path, DWORD error) {
    throw EWriteError(Message("Cannot write file", path, error));
}

std::wstring Wide(const std::string& text) {
    if (text.empty() || text.size() > INT_MAX) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) {
        MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), size);
    }
    return wide;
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

std::string ReadWholeFile(const std::string& path) {
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ThrowOpen(path, GetLastError());
    }
    std::string bytes;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    char buffer[1 << 16];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &read, nullptr)) {
            const DWORD error = GetLastError();
            CloseHandle(file);
            ThrowOpen(path, error);
        }
        if (read == 0) {
            break;
        }
        bytes.append(buffer, read);
    }
    CloseHandle(file);
    return bytes;
}

struct TReplaceFileSink::Impl {
    std::string shown; // the path as the caller gave it, for messages
    std::wstring target;
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    bool exists = false;
    bool committed = false;
};

TReplaceFileSink::TReplaceFileSink(const std::string& path) : impl_(new Impl) {
    Impl& d = *impl_;
    d.shown = path;
    d.target = Wide(path);
    try {
        const DWORD attributes = GetFileAttributesW(d.target.c_str());
        d.exists = attributes != INVALID_FILE_ATTRIBUTES;
        if (d.exists) {
            if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
                ThrowOpen(path, ERROR_ACCESS_DENIED);
            }
            // Opening for writing is the one sure test that the file may be replaced: it
            // also catches a file that another program holds open.
            HANDLE probe = CreateFileW(d.target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (probe == INVALID_HANDLE_VALUE) {
                ThrowOpen(path, GetLastError());
            }
            CloseHandle(probe);
        }
        static std::atomic<unsigned> counter{0};
        const std::wstring stem =
            FolderOf(d.target) + L"\\." + BaseOf(d.target) + L"." + std::to_wstring(GetCurrentProcessId()) + L".";
        DWORD error = ERROR_SUCCESS;
        for (int attempt = 0; attempt < 100 && d.file == INVALID_HANDLE_VALUE; ++attempt) {
            d.temporary = stem + std::to_wstring(counter.fetch_add(1)) + L"." +
                          std::to_wstring(GetTickCount64() % 1000000) + L".tmp";
            d.file =
                CreateFileW(d.temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            error = GetLastError();
            if (d.file == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
                break;
            }
        }
        if (d.file == INVALID_HANDLE_VALUE) {
            d.temporary.clear();
            if (d.exists) {
                ThrowOpen(path, error);
            }
            ThrowCreate(path, error);
        }
    } catch (...) {
        delete impl_;
        throw;
    }
}

TReplaceFileSink::~TReplaceFileSink() {
    if (impl_->file != INVALID_HANDLE_VALUE) {
        CloseHandle(impl_->file);
    }
    if (!impl_->committed && !impl_->temporary.empty()) {
        DeleteFileW(impl_->temporary.c_str());
    }
    delete impl_;
}

void TReplaceFileSink::Write(const char* data, std::size_t size) {
    Impl& d = *impl_;
    while (size > 0) {
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(d.file, data, chunk, &written, nullptr)) {
            ThrowWrite(d.shown, GetLastError());
        }
        if (written == 0) {
            ThrowWrite(d.shown, ERROR_WRITE_FAULT);
        }
        data += written;
        size -= written;
    }
}

void TReplaceFileSink::Commit() {
    Impl& d = *impl_;
    if (!FlushFileBuffers(d.file)) {
        ThrowWrite(d.shown, GetLastError());
    }
    HANDLE file = d.file;
    d.file = INVALID_HANDLE_VALUE;
    if (!CloseHandle(file)) {
        ThrowWrite(d.shown, GetLastError());
    }
    // Replacing keeps the old file's attributes and access rights on the new content.
    const BOOL placed = d.exists ? ReplaceFileW(d.target.c_str(), d.temporary.c_str(), nullptr,
                                                REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                                 : MoveFileExW(d.temporary.c_str(), d.target.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!placed) {
        ThrowWrite(d.shown, GetLastError());
    }
    d.committed = true;
}

} // namespace jvfs
