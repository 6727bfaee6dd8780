// The Windows wizard on Outlook data files: named on the command line, or picked when the
// live Outlook cannot be reached. The stores are written in the test by the PST writer and
// read through the reader program, as the installed wizard reads them.
#include "Win32Harness.h"

#include "PstWriter.h"
#include "app/OutlookChoice.h"

#include <commctrl.h>

namespace wizard::win32::test {
namespace {

// The example store as a data file, in a folder of its own.
struct ExampleDataFile {
    ExampleDataFile() {
        pstwriter::WriteDescription(outlook::fake::ParseOutlookDescription(kExampleStore), Path);
        std::ofstream(NotAStore, std::ios::binary) << "not an Outlook file";
    }
    TempFolder folder;
    std::string Path = folder.File("Outlook.pst").string();
    std::string NotAStore = folder.File("notes.pst").string();
};

// A live Outlook that is not there.
std::unique_ptr<outlook::OutlookApplication> MissingOutlook() {
    auto live = std::make_unique<outlook::fake::FakeOutlook>(outlook::fake::OutlookDescription{});
    live->FailCall("Application.Connect", outlook::fake::FakeOutlook::kAlways, outlook::hresult::E_FAIL_,
                   "Outlook is not installed.");
    return live;
}

Win32Harness::OutlookMaker Choice(std::vector<std::filesystem::path> files, bool liveThere) {
    return [files, liveThere](Win32Harness& h) {
        return ChooseOutlook(
            files,
            [liveThere, &h]() -> std::unique_ptr<outlook::OutlookApplication> {
                if (!liveThere)
                    return MissingOutlook();
                // The harness's own in-memory Outlook stands for the live one.
                struct Borrowed : outlook::OutlookApplication {
                    explicit Borrowed(outlook::OutlookApplication& o) : inner(o) {}
                    void Connect() override { inner.Connect(); }
                    bool Connected() const override { return inner.Connected(); }
                    std::shared_ptr<outlook::NameSpace> Session() override { return inner.Session(); }
                    void Disconnect() override { inner.Disconnect(); }
                    outlook::OutlookApplication& inner;
                };
                return std::make_unique<Borrowed>(h.outlook);
            },
            h.dialogs, [&h] { return h.form.Handle(); });
    };
}

std::vector<std::wstring> TreeTexts(HWND tree) {
    std::vector<std::wstring> texts;
    for (HTREEITEM item = TreeView_GetRoot(tree); item != nullptr; item = TreeView_GetNextSibling(tree, item)) {
        wchar_t text[256] = {};
        TVITEMW data{};
        data.mask = TVIF_TEXT;
        data.hItem = item;
        data.pszText = text;
        data.cchTextMax = 256;
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
        texts.push_back(text);
    }
    return texts;
}

TEST(Win32DataFile, ANamedDataFileGivesTheExampleFileByteForByteWithoutAskingOutlook) {
    ExampleDataFile store;
    Win32Harness w(Choice({store.Path}, true));
    w.GoTo(Page::Folders);
    EXPECT_EQ(TreeTexts(w.Get("jvtvFoldersTree")), std::vector<std::wstring>{L"Contacts"});
    w.GoTo(Page::Save);
    w.dialogs.FolderAnswers.push_back(w.temp.Path().native());
    w.Click("btnNext");
    ASSERT_EQ(w.form.CurrentPage(), Page::Finished);
    EXPECT_EQ(ReadBytes(w.temp.File("CONTACTS.XML")), kvxtest::kExampleContactsFile);
    EXPECT_EQ(w.outlook.CallCount("Application.Connect"), 0);
    EXPECT_TRUE(w.dialogs.OpenFileTitles.empty());
    EXPECT_TRUE(w.dialogs.Messages.empty());
}

TEST(Win32DataFile, TheLiveOutlookServesWhenNoFileIsNamed) {
    Win32Harness w(Choice({}, true), kExampleStore);
    w.GoTo(Page::Folders);
    EXPECT_EQ(TreeTexts(w.Get("jvtvFoldersTree")), std::vector<std::wstring>{L"Contacts"});
    EXPECT_EQ(w.outlook.CallCount("Application.Connect"), 1);
    EXPECT_TRUE(w.dialogs.OpenFileTitles.empty());
}

// Without a live Outlook the user is asked for a file until one opens or the dialog is
// cancelled; a file that cannot be read is explained before the next question.
TEST(Win32DataFile, WithoutALiveOutlookTheUserPicksAFile) {
    ExampleDataFile store;
    const struct {
        const char* Case;
        std::vector<std::optional<std::string>> Answers;
        bool Served;
        std::size_t ReasonBoxes;
    } cases[] = {
        {"a store", {store.Path}, true, 0},
        {"a bad file, then a store", {store.NotAStore, store.Path}, true, 1},
        {"cancelled", {std::nullopt}, false, 0},
        {"a bad file, then cancelled", {store.NotAStore, std::nullopt}, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        Win32Harness w(Choice({}, false));
        for (const auto& answer : c.Answers)
            w.dialogs.OpenFileAnswers.push_back(answer ? std::optional<std::wstring>(FromAnsi(*answer)) : std::nullopt);
        w.Click("btnNext");
        w.Click("btnNext");
        EXPECT_EQ(w.dialogs.OpenFileTitles,
                  std::vector<std::wstring>(c.Answers.size(), L"Locate your Outlook data file"));
        ASSERT_GE(w.dialogs.Messages.size(), c.ReasonBoxes);
        for (std::size_t i = 0; i < c.ReasonBoxes; ++i) {
            // The box names the file and says why.
            EXPECT_NE(w.dialogs.Messages[i].Text.find(L"notes.pst"), std::wstring::npos)
                << ToUtf8(w.dialogs.Messages[i].Text);
            EXPECT_EQ(w.dialogs.Messages[i].Icon, MsgIcon::Error);
        }
        if (c.Served) {
            EXPECT_EQ(w.form.CurrentPage(), Page::Folders);
            EXPECT_EQ(TreeTexts(w.Get("jvtvFoldersTree")), std::vector<std::wstring>{L"Contacts"});
            EXPECT_EQ(w.dialogs.Messages.size(), c.ReasonBoxes);
        } else {
            ASSERT_EQ(w.dialogs.Messages.size(), c.ReasonBoxes + 1);
            EXPECT_EQ(w.dialogs.Messages.back().Text, L"Cannot access the Outlook Contacts Folders.");
            EXPECT_TRUE(w.form.Closed());
        }
    }
}

// The picker opens where the user's files are: Outlook's own folder, else Documents; never
// in the folder the program was started from.
TEST(Win32DataFile, ThePickerStartsInOutlooksFolderElseInDocuments) {
    const char* saved = std::getenv("USERPROFILE");
    const std::string profileBefore = saved != nullptr ? saved : "";
    const struct {
        const char* Case;
        std::vector<std::string> Folders;
        std::string Start;
    } cases[] = {
        {"Outlook Files in Documents", {"Documents", "Documents\\Outlook Files"}, "Documents\\Outlook Files\\"},
        {"Documents alone", {"Documents"}, "Documents\\"},
        {"no Documents", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        TempFolder profile;
        for (const std::string& folder : c.Folders)
            std::filesystem::create_directories(profile.File(folder));
        ASSERT_EQ(_putenv_s("USERPROFILE", profile.Path().string().c_str()), 0);
        {
            Win32Harness w(Choice({}, false));
            w.dialogs.OpenFileAnswers.push_back(std::nullopt);
            w.Click("btnNext");
            w.Click("btnNext");
            ASSERT_EQ(w.dialogs.OpenFileNames.size(), 1u);
            EXPECT_EQ(w.dialogs.OpenFileNames[0], c.Start.empty() ? L"" : profile.File(c.Start).native());
        }
        _putenv_s("USERPROFILE", profileBefore.c_str());
    }
}

// Cyrillic, Greek and CJK in one name: no ANSI code page spells it.
const std::wstring kMixed = L"\u041A\u043E\u043D\u0442\u0430\u043A\u0442\u044B-\u0395\u03C0\u03B1\u03C6\u03AD\u03C2-"
                            L"\u9023\u7D61\u5148";

TEST(Win32DataFile, CommandLineFilesAreTheArgumentsAfterTheProgram) {
    using Paths = std::vector<std::filesystem::path>;
    EXPECT_EQ(CommandLineFiles(L"kvx_importer.exe"), Paths{});
    EXPECT_EQ(CommandLineFiles(L"\"C:\\Program Files\\kvx\\kvx_importer.exe\" a.pst \"My Files\\b.ost\" c.vcf"),
              (Paths{L"a.pst", L"My Files\\b.ost", L"c.vcf"}));
    // A name the code page cannot spell comes whole.
    EXPECT_EQ(CommandLineFiles((L"kvx_importer.exe \"" + kMixed + L".pst\"").c_str()), Paths{kMixed + L".pst"});
}

// A data file and a vCard file whose folder and names mix scripts open, named on the
// command line or picked: the names reach the reader program and the card reader whole.
TEST(Win32DataFile, FilesNamedOutsideTheCodePageOpen) {
    ExampleDataFile store;
    const std::filesystem::path folder = std::filesystem::path(store.folder.Path()) / kMixed;
    std::filesystem::create_directories(folder);
    const std::filesystem::path pst = folder / (kMixed + L".pst");
    std::filesystem::copy_file(store.Path, pst);
    const std::filesystem::path vcf = folder / (kMixed + L".vcf");
    std::ofstream(vcf, std::ios::binary) << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nEMAIL:ann@example.com\r\n"
                                            "END:VCARD\r\n";
    const struct {
        const char* Case;
        std::filesystem::path File;
        bool Named;
    } cases[] = {
        {"data file named", pst, true},
        {"data file picked", pst, false},
        {"vCard file named", vcf, true},
        {"vCard file picked", vcf, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const std::wstring commandLine = L"kvx_importer.exe \"" + c.File.native() + L"\"";
        Win32Harness w(c.Named ? Choice(CommandLineFiles(commandLine.c_str()), true) : Choice({}, false));
        if (!c.Named)
            w.dialogs.OpenFileAnswers.push_back(c.File.native());
        w.GoTo(Page::Save);
        w.dialogs.FolderAnswers.push_back(w.temp.Path().native());
        w.Click("btnNext");
        ASSERT_EQ(w.form.CurrentPage(), Page::Finished);
        EXPECT_TRUE(w.dialogs.Messages.empty()) << ToUtf8(w.dialogs.Messages.front().Text);
        const std::string saved = ReadBytes(w.temp.File("CONTACTS.XML"));
        if (c.File == pst)
            EXPECT_EQ(saved, kvxtest::kExampleContactsFile);
        else
            EXPECT_NE(saved.find("<name>Ann Lee</name>"), std::string::npos) << saved;
        EXPECT_EQ(w.outlook.CallCount("Application.Connect"), 0);
    }
}

} // namespace
} // namespace wizard::win32::test
