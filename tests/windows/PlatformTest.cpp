#include <gtest/gtest.h>

#include <windows.h>

TEST(WindowsPlatform, AnsiCodePageIsWindows1252) {
    EXPECT_EQ(GetACP(), 1252u);
}
