// The PSP search on Windows: folder identities without inode numbers.
#include "psp/FileSystem.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

namespace {

TEST(PspWindows, FolderIdentityTellsFoldersApartAndSeesThroughSpellings) {
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("kvx-psp-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(base / "One");
    std::filesystem::create_directories(base / "Two");
    const psp::PosixFileSystem files;
    const auto one = files.Identity((base / "One").string());
    const auto two = files.Identity((base / "Two").string());
    ASSERT_TRUE(one.has_value());
    ASSERT_TRUE(two.has_value());
    EXPECT_NE(*one, *two);
    // Another spelling of the same folder: letter case and a detour through "..".
    EXPECT_EQ(files.Identity((base / "two" / ".." / "ONE").string()), one);
    EXPECT_EQ(files.Identity((base / "Missing").string()), std::nullopt);
    std::filesystem::remove_all(base);
}

} // namespace
