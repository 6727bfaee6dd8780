/*
 * Turns the system's view of its mounted volumes into records of device, mount point and type.
 * Outside Windows the text of a mount table is cut into lines, then into fields, and unescaped
 * last, so that a decoded blank cannot split a mount point in two. On Windows the records are
 * built from drive letters instead. The type filter stands apart: table entries come out
 * unfiltered, and the caller applies it.
 */
#include "psp/MountTable.h"

#include <array>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace psp {

namespace {

// The kernel escapes exactly these four characters in a mount-table field, as \ and three
// octal digits; anything else after a backslash is taken as it stands.
std::string Unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The bound demands three characters after the backslash; a shorter tail is copied as it
        // stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            bool octal = true;
            int value = 0;
            for (char c : digits) {
                if (c < '0' || c > '7')
                    octal = false;
                // For \040 the value goes 0, 4, then 4 * 8 + 0 = 32, a blank. After a character
                // that is no octal digit the value is meaningless, but octal is false then and the
                // value goes unused.
                value = value * 8 + (c - '0');
            }
            // Three octal digits reach 511 (\777); above 255 the value fits no byte and the text
            // stays literal.
            if (octal && value < 256) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// The returned views point into the caller's text and must not outlive it. A run of blanks counts
// as one separator, so no field is empty.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

#ifndef _WIN32
std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
#endif

} // namespace

std::vector<MountEntry> ParseMountTable(std::string_view text) {
    std::vector<MountEntry> entries;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        // Without a final line break end is text.size(), so pos passes it and the loop stops.
        pos = end + 1;
        const std::vector<std::string_view> fields = SplitFields(line);
        if (fields.size() < 3 || fields[0].front() == '#')
            continue;
        entries.push_back(MountEntry{Unescape(fields[0]), Unescape(fields[1]), Unescape(fields[2])});
    }
    return entries;
}

bool IsSkippedFileSystemType(std::string_view type) {
    // The size must equal the number of names: spare slots would hold empty views, and an empty
    // type would match them.
    static constexpr std::array<std::string_view, 33> kSkipped = {
        "autofs",     "binfmt_misc", "bpf",       "cgroup", "cgroup2", "configfs", "debugfs", "devpts", "devtmpfs",
        "efivarfs",   "fusectl",     "hugetlbfs", "mqueue", "nsfs",    "proc",     "pstore",  "ramfs",  "rpc_pipefs",
        "securityfs", "selinuxfs",   "sysfs",     "tmpfs",  "tracefs", "nfs",      "nfs4",    "cifs",   "smb3",
        "smbfs",      "ceph",        "glusterfs", "9p",     "afs",     "davfs"};
    for (std::string_view skipped : kSkipped)
        if (type == skipped)
            return true;
    // FUSE mounts of network file systems (sshfs, rclone, ...) are typed "fuse.<name>";
    // the local ones that can hold a stick are exFAT and NTFS drivers, kept by the list below.
    if (type.rfind("fuse.", 0) == 0) {
        const std::string_view sub = type.substr(5);
        return sub != "exfat" && sub != "ntfs" && sub != "ntfs-3g";
    }
    return false;
}

std::vector<MountEntry> SystemMountTable::Entries() const {
#ifdef _WIN32
    // Windows has no mount table: a memory stick is a removable drive with a letter.
    std::vector<MountEntry> entries;
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // Bit 0 stands for A, so E is bit 4, mask 16.
        if ((drives & (1u << (letter - 'A'))) == 0)
            continue;
        const std::string root = std::string(1, letter) + ":\\";
        if (GetDriveTypeA(root.c_str()) == DRIVE_REMOVABLE)
            entries.push_back(MountEntry{root, std::string(1, letter) + ":", "removable"});
    }
    return entries;
#else
    std::string text = ReadFile("/proc/self/mounts");
    // An unreadable file and an empty one both come back as empty text, so either leads to the
    // second table.
    if (text.empty())
        text = ReadFile("/etc/mtab");
    return ParseMountTable(text);
#endif
}

} // namespace psp
