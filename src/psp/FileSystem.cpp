#include "psp/FileSystem.h"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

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
        std::error_code statError;
        entries.push_back(FolderEntry{it->path().filename().string(), it->is_directory(statError)});
    }
    return entries;
}

std::optional<std::string> PosixFileSystem::Identity(const std::string& path) const {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino);
}

} // namespace psp
