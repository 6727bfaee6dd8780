// The platform seams under Windows: the code page conversion and the document's file
// operations.
#include "outlook/CodePage.h"

#include "contacts/FileSystem.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

using outlook::FromSystemCodePage;
using outlook::ToSystemCodePage;

// The expected bytes in the tests below hold only under this code page, so a different setup shows
// up here by name.
TEST(WindowsCodePage, TheTestsRunWithWindows1252AsTheAnsiCodePage) {
    EXPECT_EQ(GetACP(), 1252u);
}

TEST(WindowsCodePage, ConvertsToWindows1252TransliteratingWhatItLacks) {
    struct Case {
        std::u16string text;
        std::string bytes;
    };
    // The literal after \xF3 is split because d is a hex digit and would be read as part of the
    // escape. Letters that the code page lacks become similar Latin ones, Cyrillic is spelled out
    // in Latin, and a lone surrogate becomes a question mark.
    const Case cases[] = {
        {u"", ""},
        {u"Zo\u00EB \u20AC\u2122 \u00FF", "Zo\xEB \x80\x99 \xFF"},
        {u"tab\tCR\rLF\n", "tab\tCR\rLF\n"},
        {u"\u0141\u00F3d\u017A", "L\xF3"
                                 "dz"}, // letters the code page lacks
        {u"\u0418\u0432\u0430\u043D", "Ivan"},
        {u"a\xD800z", "a?z"}, // an unpaired surrogate
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToSystemCodePage(c.text), c.bytes);
    }
}

TEST(WindowsCodePage, EveryByteGoesToUnicodeAndBackUnchanged) {
    std::string all;
    // Starts at 1, leaving out the zero byte, so byte b sits at index b - 1; that is why the euro
    // sign, byte 0x80, is looked up at 0x80 - 1.
    for (int b = 1; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    const std::u16string wide = FromSystemCodePage(all);
    // Must stop the test on a mismatch, since the next line indexes into the result.
    ASSERT_EQ(wide.size(), all.size());
    EXPECT_EQ(wide[0x80 - 1], u'\u20AC');
    EXPECT_EQ(ToSystemCodePage(wide), all);
}

TEST(WindowsCodePage, Utf8ConversionsReplaceInvalidInput) {
    EXPECT_EQ(outlook::Utf8ToUtf16("Zo\xC3\xAB \xF0\x9F\x98\x80"), u"Zo\u00EB \U0001F600");
    // An invalid byte and, in the other direction, an unpaired surrogate both become U+FFFD, which
    // is EF BF BD in UTF-8.
    EXPECT_EQ(outlook::Utf8ToUtf16("a\xFFz"), u"a\uFFFDz");
    EXPECT_EQ(outlook::Utf16ToUtf8(u"a\xDC00z"), "a\xEF\xBF\xBDz");
}

// The system's text for an error code ("The system cannot find the file specified."
// on Windows; Wine words some of them differently).
std::string SystemReason(DWORD error) {
    char text[512] = "";
    // Inserts are ignored because no arguments are passed for placeholders in the message. If the
    // call fails, text stays empty and so does the reason.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                   nullptr);
    std::string reason = text;
    // System messages end in a line break, which the expected error text does not have.
    while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' || reason.back() == ' ')) {
        reason.pop_back();
    }
    return reason;
}

class WindowsFileSystem : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return folder_ + "\\" + name; }
    // Counts whatever files are in the folder, whatever their names, so a leftover temporary file
    // shows up. Directories, including the "." and ".." entries, do not count; a failed search
    // gives 0.
    int FileCount() const {
        int count = 0;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder_ + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                count += (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ? 1 : 0;
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        return count;
    }
    static void Write(const std::string& path, const std::string& bytes) {
        contacts::ReplacingFileSink sink(path);
        sink.Write(bytes.data(), bytes.size());
        sink.Commit();
    }

    // Must be declared before folder_, which is initialized from it; members are built in order of
    // declaration.
    kvxtest::TempFolder temp_;
    const std::string folder_ = temp_.Path().string();
};

TEST_F(WindowsFileSystem, WritesThenReplacesAFileAndReadsItBack) {
    const std::string path = Path("CONTACTS.XML");
    Write(path, "first\r\n");
    EXPECT_EQ(contacts::ReadWholeFile(path), "first\r\n");
    Write(path, std::string(200000, '\xE9'));
    EXPECT_EQ(contacts::ReadWholeFile(path), std::string(200000, '\xE9'));
    // One file means that neither write left a temporary file beside the document.
    EXPECT_EQ(FileCount(), 1);
}

TEST_F(WindowsFileSystem, AnUncommittedWriteLeavesTheOldFileAndNoTemporaryFile) {
    const std::string path = Path("CONTACTS.XML");
    Write(path, "old");
    {
        // The inner block destroys the sink without a Commit before the checks run.
        contacts::ReplacingFileSink sink(path);
        sink.Write("new", 3);
    }
    EXPECT_EQ(contacts::ReadWholeFile(path), "old");
    EXPECT_EQ(FileCount(), 1);
}

TEST_F(WindowsFileSystem, FailuresNameTheFileAndTheSystemsReason) {
    const std::string missing = Path("missing.xml");
    try {
        contacts::ReadWholeFile(missing);
        FAIL() << "read a file that does not exist";
    } catch (const contacts::FileOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + missing + "\". " + SystemReason(ERROR_FILE_NOT_FOUND));
    }

    const std::string readOnly = Path("READONLY.XML");
    Write(readOnly, "kept");
    ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    // Braces are needed: with parentheses the statement would declare a variable named readOnly.
    // The constructor itself throws, before any byte is written.
    EXPECT_THROW(contacts::ReplacingFileSink{readOnly}, contacts::FileOpenError);
    EXPECT_EQ(contacts::ReadWholeFile(readOnly), "kept");

    const std::string noFolder = Path("no-such-folder\\CONTACTS.XML");
    // A missing folder gives FileCreateError, while the existing read-only file above gives
    // FileOpenError.
    EXPECT_THROW(contacts::ReplacingFileSink{noFolder}, contacts::FileCreateError);
    // The one file is READONLY.XML; the failed attempts added nothing.
    EXPECT_EQ(FileCount(), 1);
}

} // namespace
