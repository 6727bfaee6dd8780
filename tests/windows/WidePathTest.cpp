// Files whose names the ANSI code page cannot spell: the document saves and loads them by
// their wide names, and its messages name them readably.
#include "contacts/XmlDocument.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Cyrillic, Greek and CJK in one name: no ANSI code page holds all three.
const std::wstring kMixed = L"\u041A\u043E\u043D\u0442\u0430\u043A\u0442\u044B-\u0395\u03C0\u03B1\u03C6\u03AD\u03C2-"
                            L"\u9023\u7D61\u5148";

class WidePaths : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1] = L"";
        ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
        folder_ = fs::path(temp) / (L"kvx-wide-" + std::to_wstring(GetCurrentProcessId()) + L"-" + kMixed);
        fs::remove_all(folder_);
        ASSERT_TRUE(fs::create_directories(folder_));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    static void Fill(contacts::XmlDocument& document) {
        document.Root().SetElementName("contacts");
        document.Root().AddChild("contact").AddChildWithValue("name", "Zo\xEB");
    }

    fs::path folder_;
};

TEST_F(WidePaths, ADocumentIsSavedReplacedAndLoadedUnderAMixedScriptName) {
    const fs::path path = folder_ / (kMixed + L".xml");
    contacts::XmlDocument saved;
    Fill(saved);
    saved.WriteDocumentFile(path);
    saved.Root().AddChild("contact").AddChildWithValue("name", "Second");
    saved.WriteDocumentFile(path); // the replacing save, over the existing file
    ASSERT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);

    contacts::XmlDocument loaded;
    loaded.LoadFile(path);
    EXPECT_EQ(loaded.FileName().native(), path.native());
    EXPECT_EQ(loaded.Root().ChildCount(), 2);
    EXPECT_EQ(loaded.WriteDocumentToString(), saved.WriteDocumentToString());
}

// A name the code page spells is given in it, as before; one it cannot spell in UTF-8,
// which the windows show as it is, rather than as question marks.
TEST_F(WidePaths, MessagesSpellTheNameInTheCodePageWhereItCanElseInUtf8) {
    struct Case {
        std::wstring name;
        std::string shown;
    };
    const Case cases[] = {
        {L"caf\u00E9.xml", "caf\xE9.xml"},
        {kMixed + L".xml",
         "\xD0\x9A\xD0\xBE\xD0\xBD\xD1\x82\xD0\xB0\xD0\xBA\xD1\x82\xD1\x8B-\xCE\x95\xCF\x80\xCE\xB1\xCF"
         "\x86\xCE\xAD\xCF\x82-\xE9\x80\xA3\xE7\xB5\xA1\xE5\x85\x88.xml"},
    };
    for (const Case& c : cases) {
        const fs::path missing = fs::path(L"Z:\\kvx-no-such-folder") / c.name;
        contacts::XmlDocument document;
        try {
            document.ReadDocumentFile(missing);
            ADD_FAILURE() << "no error";
        } catch (const contacts::FileOpenError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("Cannot open file \"Z:\\kvx-no-such-folder\\" + c.shown + "\". ", 0), 0u)
                << message;
        }
    }
}

} // namespace
