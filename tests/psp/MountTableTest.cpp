// The mount-table reader: the kernel's escapes, lines it must skip, the types never searched.
#include "psp/MountTable.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using psp::MountEntry;

TEST(MountTable, ParsesFieldsAndUndoesTheKernelsEscapes) {
    // A backslash with three octal digits stands for one byte: \040 is a blank, \011 a tab, \012 a
    // line break and \134 a backslash. \09 and \1 lack three octal digits and stay as written. The
    // line with only two fields is dropped, since an entry needs device, mount point and type.
    const std::string text = "/dev/sda1 / ext4 rw,relatime 0 0\n"
                             "# a comment line\n"
                             "\n"
                             "broken-line-with-two fields\n"
                             "/dev/sdb1 /media/ann/MY\\040STICK vfat rw,nosuid 0 0\n"
                             "/dev/sdc1\t/mnt/tab\\011and\\012newline\\134back  fuseblk rw 0 0\n"
                             "/dev/sdd1 /mnt/not\\09octal\\1 vfat rw 0 0\n"
                             "proc /proc proc rw 0 0"; // last line without its line break
    const std::vector<MountEntry> expected{
        {"/dev/sda1", "/", "ext4"},
        {"/dev/sdb1", "/media/ann/MY STICK", "vfat"},
        {"/dev/sdc1", "/mnt/tab\tand\nnewline\\back", "fuseblk"},
        {"/dev/sdd1", "/mnt/not\\09octal\\1", "vfat"},
        {"proc", "/proc", "proc"},
    };
    EXPECT_EQ(psp::ParseMountTable(text), expected);
}

TEST(MountTable, SkipsPseudoAndNetworkFileSystemsOnly) {
    // The word fuse alone decides nothing: fuseblk and fuse.exfat are searched, while fuse.sshfs
    // and fuse.rclone are skipped.
    const struct {
        const char* Type;
        bool Skipped;
    } cases[] = {
        {"vfat", false},       {"msdos", false}, {"exfat", false},     {"fuseblk", false},
        {"fuse.exfat", false}, {"ext4", false},  {"overlay", false},   {"proc", true},
        {"sysfs", true},       {"tmpfs", true},  {"cgroup2", true},    {"autofs", true},
        {"nfs4", true},        {"cifs", true},   {"fuse.sshfs", true}, {"fuse.rclone", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(psp::IsSkippedFileSystemType(c.Type), c.Skipped) << c.Type;
}

TEST(MountTable, TheSystemTableListsTheRootVolume) {
    // Reads the real table of the machine running the test, so only the root entry is checked; the
    // others differ between machines.
    const std::vector<MountEntry> entries = psp::SystemMountTable{}.Entries();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const MountEntry& e) { return e.MountPoint == "/"; }));
}

} // namespace
