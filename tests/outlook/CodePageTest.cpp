#include "outlook/CodePage.h"

#include <gtest/gtest.h>

using namespace outlook;

TEST(CodePage, Placeholder) {
    EXPECT_EQ(ToSystemCodePage(u"abc"), "abc");
}
