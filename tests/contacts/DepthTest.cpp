// Nesting depth costs no call stack: a million levels are read, written and freed.
#include "contacts/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kDepth = 1000000;

std::string Nested(int depth) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(depth) * 7 + 8);
    for (int i = 0; i < depth; ++i)
        bytes += "<a>";
    bytes += "x";
    for (int i = 0; i < depth; ++i)
        bytes += "</a>";
    return bytes;
}

TEST(Depth, AMillionLevelsReadWriteAndFree) {
    const std::string input = Nested(kDepth);
    std::string written;
    {
        contacts::XmlDocument document;
        // Four blanks per level would make the output grow with the square of the depth.
        contacts::XmlOptions options = contacts::XmlOptions::Default();
        options.Exclude(contacts::XmlOption::AutoIndent);
        document.SetOptions(options);
        document.ReadDocument(input);

        const contacts::XmlNode* deepest = &document.Root();
        int levels = 1;
        while (deepest->ChildCount() == 1) {
            deepest = deepest->ChildAt(0);
            ++levels;
        }
        EXPECT_EQ(levels, kDepth);
        EXPECT_EQ(deepest->Value(), "x");

        written = document.WriteDocumentToString();
    } // freed here
    const std::string header = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n";
    // One "<a>" and one "</a>" line per level, and the innermost "<a>x</a>" line.
    EXPECT_EQ(written.size(), header.size() + static_cast<std::size_t>(kDepth - 1) * (5 + 6) + 10);
    EXPECT_EQ(written.find("<a>\r\n<a>x</a>\r\n</a>\r\n"), header.size() + static_cast<std::size_t>(kDepth - 2) * 5);
}

TEST(Depth, ADeepTreeBuiltByHandIsFreedAndClearedWithoutRecursion) {
    contacts::XmlDocument document;
    contacts::XmlNode* e = &document.Root();
    for (int i = 0; i < kDepth; ++i)
        e = &e->AddChild("a");
    document.Root().ClearElement();
    EXPECT_EQ(document.Root().ChildCount(), 0);
    e = &document.Root();
    for (int i = 0; i < kDepth; ++i)
        e = &e->AddChild("a");
    // The destructor frees the second tree.
}

} // namespace
