// The folder listings the search needs, behind a seam so that tests can stand in for the disk.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace psp {

// One entry of a folder listing; IsFolder follows symbolic links.
struct FolderEntry {
    std::string Name;
    bool IsFolder = false;
};

// Read-only access to folders; never throws, because a volume may vanish while it is read.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // The entries of `folder` without "." and "..", in no particular order; empty when the
    // folder does not exist or cannot be read.
    virtual std::vector<FolderEntry> List(const std::string& folder) const = 0;
    // A key that is the same for two paths naming the same folder (through a bind mount or a
    // symbolic link); nullopt when the path cannot be examined.
    virtual std::optional<std::string> Identity(const std::string& path) const = 0;
};

// The machine's own file system.
class PosixFileSystem : public FileSystem {
public:
    std::vector<FolderEntry> List(const std::string& folder) const override;
    std::optional<std::string> Identity(const std::string& path) const override;
};

} // namespace psp
