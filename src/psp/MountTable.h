// The mounted volumes of the machine, behind a seam so that tests pass a table of their own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace psp {

// One line of the mount table: what is mounted where, and as which file-system type.
struct MountEntry {
    std::string Device;
    std::string MountPoint;
    std::string Type;

    bool operator==(const MountEntry&) const = default;
};

// The source of the mounted volumes.
class MountTable {
public:
    virtual ~MountTable() = default;
    // Every mounted volume, in the table's order. An unreadable table gives an empty list.
    virtual std::vector<MountEntry> Entries() const = 0;
};

// The kernel's table of this process's mounts (/proc/self/mounts, else /etc/mtab).
class SystemMountTable : public MountTable {
public:
    std::vector<MountEntry> Entries() const override;
};

// A fixed list, as a test or a caller that already knows the volumes gives it.
class FixedMountTable : public MountTable {
public:
    explicit FixedMountTable(std::vector<MountEntry> entries) : entries_(std::move(entries)) {}
    std::vector<MountEntry> Entries() const override { return entries_; }

private:
    std::vector<MountEntry> entries_;
};

// Parses text in the format of /proc/self/mounts: one volume a line, fields separated by
// blanks or tabs, and a blank, tab, line break or backslash inside a field written as
// \040, \011, \012 or \134. Lines with fewer than three fields and comment lines are skipped.
std::vector<MountEntry> ParseMountTable(std::string_view text);

// True for the types that cannot hold a memory stick's files (proc, sysfs, tmpfs, cgroup ...)
// and for network file systems, whose listing may hang while a server is unreachable.
bool IsSkippedFileSystemType(std::string_view type);

} // namespace psp
