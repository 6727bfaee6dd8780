/*
 * Reads folder contents and folder identities from the operating system and turns a failed lookup
 * into an empty result. A listing gives names with a folder flag; an identity string lets a caller
 * recognise one folder reached by two paths.
 */
#include "psp/FileSystem.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace psp {

std::vector<FolderEntry> PosixFileSystem::List(const std::string& folder) const {
    std::vector<FolderEntry> entries;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied, error);
    if (error)
        return entries;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        // A dangling link only sets statError: is_directory gives false and the entry is still
        // listed.
        std::error_code statError;
        entries.push_back(FolderEntry{it->path().filename().string(), it->is_directory(statError)});
    }
    return entries;
}

std::optional<std::string> PosixFileSystem::Identity(const std::string& path) const {
#ifdef _WIN32
    // stat() gives no inode number on Windows; the volume's serial number and the file
    // index name a folder whatever path reaches it.
    const HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info) != FALSE;
    // Closing comes before the test, so a failed query leaks no handle.
    CloseHandle(handle);
    if (!known)
        return std::nullopt;
    // The cast comes before the shift, since shifting a 32-bit value by 32 is undefined. High 2
    // and low 5 give 8589934597.
    return std::to_string(info.dwVolumeSerialNumber) + ':' +
           std::to_string((static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
#else
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    // Inode numbers repeat across devices, so the device is part of the key; ':' keeps 1 and 23
    // apart from 12 and 3.
    return std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino);
#endif
}

} // namespace psp
