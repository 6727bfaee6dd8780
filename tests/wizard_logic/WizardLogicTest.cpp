// The wizard's page logic driven without a window: a view in memory records what the
// logic shows and answers its questions from a script.
#include "wizard/logic/WizardLogic.h"

#include "ExampleContacts.h"
#include "fake/FakeOutlook.h"
#include "outlook/MemoryCheckTree.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace wizard {
namespace {

namespace fs = std::filesystem;

constexpr char kExampleStore[] = R"store(
store "Personal Folders"
  folder "Inbox" IPF.Note
  folder "Contacts" IPF.Contact
    contact
      FullName "Ann Lee"
      FileAs "Lee, Ann"
      Email1Address "ann.lee"
      Email1DisplayName "Ann Lee (ann.lee)"
      HomeAddress "12 Mill Road Springfield"
      HomeTelephoneNumber "01 23 45 67 89"
      MobileTelephoneNumber "06 12 34 56 78"
    item IPM.DistList
      Subject "Friends"
    contact
      FullName "Zo\u00e9 O'Hara"
      BusinessAddress "Smith & Sons, 4 Quay Street"
      BusinessTelephoneNumber "01 98 76 54 32"
)store";

struct Box {
    std::string Text;
    std::string Caption;
    MsgIcon Icon;
    MsgButtons Buttons;
};

// A window in memory. Like a real one, it reports a change of the mode or of the file
// box's text to the logic; everything else it only records.
class MemoryView : public WizardView {
public:
    void ShowPage(int page) override { Page = page; }
    void SetHeaderVisible(bool on) override { HeaderVisible = on; }
    void SetHeaderTexts(const std::string& bold, const std::string& regular) override {
        Bold = bold;
        Regular = regular;
    }
    void SetPrevEnabled(bool on) override { PrevEnabled = on; }
    void SetPrevVisible(bool on) override { PrevVisible = on; }
    void SetNextEnabled(bool on) override { NextEnabled = on; }
    void SetNextVisible(bool on) override { NextVisible = on; }
    void SetNextCaption(const std::string& caption) override { NextCaption = caption; }
    void SetCancelCaption(const std::string& caption) override { CancelCaption = caption; }
    bool AppendMode() const override { return Append; }
    void SetAppendMode(bool append) override {
        if (append == Append)
            return;
        Append = append;
        Logic->rdAppendClick();
    }
    std::string XmlFileText() const override { return FileText; }
    void SetXmlFileText(const std::string& path) override {
        if (path == FileText)
            return;
        FileText = path;
        Logic->edtXMLFileChange();
    }
    void SetFileControlsEnabled(bool on) override { FileControlsEnabled = on; }
    outlook::CheckTree& FoldersTree() override { return Tree; }
    void SetCheckAllEnabled(bool on) override { CheckAllEnabled = on; }
    void SetUncheckAllEnabled(bool on) override { UncheckAllEnabled = on; }
    bool AddNoEmails() const override { return NoEmails; }
    void SetAddNoEmails(bool on) override { NoEmails = on; }
    bool UseEmail() const override { return UseEmailOption; }
    void SetUseEmail(bool on) override { UseEmailOption = on; }
    void SetProcessEnabled(bool on) override { ProcessEnabled = on; }
    void ClearLog() override { Log.clear(); }
    void AddLogLine(const std::string& ansi) override { Log.push_back(ansi); }
    bool ViewXml() const override { return ViewXmlTicked; }
    void ShowXml(const std::vector<std::string>& ansiLines) override { Xml = ansiLines; }
    bool ShowFolderOnClose() const override { return ShowFolder; }
    int MessageBox(const std::string& text, const std::string& caption, MsgIcon icon, MsgButtons buttons) override {
        Boxes.push_back({text, caption, icon, buttons});
        LogWhenBoxShown.push_back(Log.size());
        if (buttons == MsgButtons::Ok)
            return mrOk;
        if (YesNo.empty()) {
            ADD_FAILURE() << "unscripted question: " << text;
            return mrNo;
        }
        const int answer = YesNo.front();
        YesNo.pop_front();
        return answer;
    }
    std::optional<std::string> OpenFile(const OpenFileRequest& request) override {
        return Next(Files, "open-file dialog " + request.Title);
    }
    std::optional<std::string> BrowseForFolder(const std::string& title, const std::string& initialFolder) override {
        BrowserStarts.push_back(initialFolder);
        return Next(Folders, "folder browser " + title);
    }
    void OpenFolder(const std::string& path) override { Opened.push_back(path); }
    import::DuplicateReply AskDuplicate(const std::string& ansiMessage) override { Asked.push_back(ansiMessage);
    if (Replies.empty()) {
        ADD_FAILURE() << "unscripted question: " << ansiMessage;
        return {};
    }
    const import::DuplicateReply reply = Replies.front();
    Replies.pop_front();
    return reply;
} void ClearApplyForAll() override {
    ++ApplyForAllCleared;
}
void CloseWindow() override {
    Closed = true;
}

WizardLogic* Logic = nullptr;
int Page = -1;
bool HeaderVisible = true;
std::string Bold, Regular;
bool PrevEnabled = true, PrevVisible = true, NextEnabled = true, NextVisible = true;
std::string NextCaption = "Next >", CancelCaption = "Cancel";
bool Append = false;
std::string FileText;
bool FileControlsEnabled = false;
outlook::MemoryCheckTree Tree;
bool CheckAllEnabled = false, UncheckAllEnabled = false;
bool NoEmails = true, UseEmailOption = false;
bool ProcessEnabled = false;
std::vector<std::string> Log;
bool ViewXmlTicked = false;
std::vector<std::string> Xml;
bool ShowFolder = false;
std::vector<Box> Boxes;
std::vector<std::size_t> LogWhenBoxShown;
std::deque<int> YesNo;
std::deque<std::optional<std::string>> Files, Folders;
std::vector<std::string> BrowserStarts, Opened, Asked;
std::deque<import::DuplicateReply> Replies;
int ApplyForAllCleared = 0;
bool Closed = false;

private:
std::optional<std::string> Next(std::deque<std::optional<std::string>>& answers, const std::string& what) {
    if (answers.empty()) {
        ADD_FAILURE() << "unscripted " << what;
        return std::nullopt;
    }
    auto answer = answers.front();
    answers.pop_front();
    return answer;
}
}; // namespace

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<unreadable>";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A scratch folder of the test's own.
class ScratchDir {
public:
    ScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = fs::temp_directory_path() / (std::string("kvx_logic_") + info->name() + "_" +
                                             std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string Path() const { return path_.string(); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

class Wizard {
public:
    explicit Wizard(const std::string& store = kExampleStore, PspLocator psp = {})
        : outlook(outlook::fake::ParseOutlookDescription(store)), logic(view, outlook, std::move(psp)) {
        view.Logic = &logic;
        logic.FormCreate();
    }
    // Next until the page is reached, with a successful import on the way past page 4.
    void GoTo(int page) {
        while (logic.CurrentPage() < page && logic.CurrentPage() < pgSave) {
            if (logic.CurrentPage() == pgProcess && !view.NextEnabled)
                logic.btnProcessClick();
            const int before = logic.CurrentPage();
            logic.btnNextClick();
            if (logic.CurrentPage() == before) {
                ADD_FAILURE() << "stuck on page " << before;
                return;
            }
        }
    }

    MemoryView view;
    outlook::fake::FakeOutlook outlook;
    WizardLogic logic;
    ScratchDir dir;
};

// ---- The transition table ------------------------------------------------------------

using Step = std::function<void(Wizard&)>;

struct Expected {
    int Page;
    bool Open = true;
    bool Header = true;
    const char* Bold = nullptr; // checked while the header band shows
    const char* Regular = nullptr;
    bool PrevEnabled = true;
    bool PrevVisible = true;
    bool NextEnabled = true;
    bool NextVisible = true;
    const char* NextCaption = "Next >";
    const char* CancelCaption = "Cancel";
    // Pages 7 and 8 hide Previous and Next and leave their other states as they were.
    bool Terminal = false;
};

struct Transition {
    const char* Name;
    Step Setup;
    Step Event;
    Expected Expect;
    Step Check;
};

Step To(int page) {
    return [page](Wizard& w) { w.GoTo(page); };
}
Step Then(Step a, Step b) {
    return [a, b](Wizard& w) {
        a(w);
        b(w);
    };
}
// A window delivers no click to a button that is disabled or hidden.
const Step Next = [](Wizard& w) {
    if (w.view.NextEnabled && w.view.NextVisible)
        w.logic.btnNextClick();
};
const Step Prev = [](Wizard& w) {
    if (w.view.PrevEnabled && w.view.PrevVisible)
        w.logic.btnPrevClick();
};
const Step Cancel = [](Wizard& w) { w.logic.btnCancelClick(); };
const Step Proceed = [](Wizard& w) { w.logic.btnProcessClick(); };
const Step TickViewXml = [](Wizard& w) { w.view.ViewXmlTicked = true; };
const Step TickShowFolder = [](Wizard& w) { w.view.ShowFolder = true; };
const Step BrowseToScratch = [](Wizard& w) { w.view.Folders.push_back(w.dir.Path()); };
const Step PutOldFile = [](Wizard& w) { std::ofstream(w.dir.File("CONTACTS.XML"), std::ios::binary) << "old"; };
Step Answer(int yesNo) {
    return [yesNo](Wizard& w) { w.view.YesNo.push_back(yesNo); };
}

constexpr const char* kTargetBold = "Create a new file or edit an existing one ?";
constexpr const char* kTargetText = "What do you want to do ?";
constexpr const char* kFoldersBold = "Contacts folders selection.";
constexpr const char* kFoldersText = "Select the folders to include in the import process.";
constexpr const char* kPrefsBold = "Preferences";
constexpr const char* kPrefsText = "Set your preferences here.";
constexpr const char* kProcessBold = "Generate the contacts list.";
constexpr const char* kProcessText = "Click on 'Proceed' if you're ok with your settings. Else click on 'Previous'.";
constexpr const char* kPreviewBold = "Generated XML Code.";
constexpr const char* kPreviewText = "Here is the generated XML code. Click on 'Previous' to make changes.";
constexpr const char* kSaveBold = "Save the generated contacts file.";
constexpr const char* kSaveText = "Click on 'Save' to save the contacts file.";

constexpr Expected kWelcome{pgWelcome, true, false, nullptr, nullptr, false};
constexpr Expected kTarget{pgTarget, true, true, kTargetBold, kTargetText};
constexpr Expected kFolders{pgFolders, true, true, kFoldersBold, kFoldersText};
constexpr Expected kPrefs{pgPreferences, true, true, kPrefsBold, kPrefsText};
constexpr Expected kProcessFresh{pgProcess, true, true, kProcessBold, kProcessText, true, true, false};
constexpr Expected kProcessDone{pgProcess, true, true, kProcessBold, kProcessText};
constexpr Expected kPreview{pgPreview, true, true, kPreviewBold, kPreviewText};
constexpr Expected kSave{pgSave, true, true, kSaveBold, kSaveText, true, true, true, true, "Save"};
constexpr Expected kEnd(int page, bool open = true) {
    return {page, open, false, nullptr, nullptr, false, false, false, false, nullptr, "Close", true};
}

std::vector<Transition> Transitions() {
    auto fileWritten = [](Wizard& w) {
        EXPECT_EQ(ReadBytes(w.dir.File("CONTACTS.XML")), kvxtest::kExampleContactsFile);
        EXPECT_EQ(w.logic.ContactsFolder(), w.dir.Path());
    };
    auto fileKept = [](Wizard& w) { EXPECT_EQ(ReadBytes(w.dir.File("CONTACTS.XML")), "old"); };
    auto nothingOpened = [](Wizard& w) { EXPECT_TRUE(w.view.Opened.empty()); };
    Expected targetExistingMode = kTarget;
    targetExistingMode.NextEnabled = false;
    Expected foldersNoneTicked = kFolders;
    foldersNoneTicked.NextEnabled = false;

    return {
        {"0 Next", {}, Next, kTarget, {}},
        {"1 Next in new-file mode", To(1), Next, kFolders, {}},
        {"1 Next in existing-file mode without a file", Then(To(1), [](Wizard& w) { w.logic.Label6Click(); }), Next,
         targetExistingMode, [](Wizard& w) { EXPECT_TRUE(w.view.FileControlsEnabled); }},
        {"2 Next", To(2), Next, kPrefs, {}},
        {"2 Next with every folder unticked",
         Then(To(2), [](Wizard& w) { w.logic.btnUncheckAllClick(); }),
         Next,
         foldersNoneTicked,
         {}},
        {"3 Next", To(3), Next, kProcessFresh,
         [](Wizard& w) {
             EXPECT_TRUE(w.view.ProcessEnabled);
             EXPECT_EQ(w.view.Log, import::IntroductionLines());
         }},
        {"4 Next, cbViewXML ticked", Then(To(4), Then(Proceed, TickViewXml)), Next, kPreview,
         [](Wizard& w) {
             ASSERT_GE(w.view.Xml.size(), 2u);
             EXPECT_EQ(w.view.Xml[0], "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>");
             EXPECT_EQ(w.view.Xml[1], "<contacts>");
         }},
        {"4 Next, cbViewXML not ticked", Then(To(4), Proceed), Next, kSave, {}},
        {"5 Next", Then(Then(To(4), TickViewXml), To(5)), Next, kSave, {}},
        {"6 Save, folder browser cancelled", Then(To(6), [](Wizard& w) { w.view.Folders.push_back(std::nullopt); }),
         Next, kSave, [](Wizard& w) { EXPECT_FALSE(fs::exists(w.dir.File("CONTACTS.XML"))); }},
        {"6 Save into a folder without the file", Then(To(6), BrowseToScratch), Next, kEnd(pgFinished), fileWritten},
        {"6 Save, overwrite declined", Then(Then(To(6), PutOldFile), Then(BrowseToScratch, Answer(mrNo))), Next, kSave,
         fileKept},
        {"6 Save, overwrite confirmed", Then(Then(To(6), PutOldFile), Then(BrowseToScratch, Answer(mrYes))), Next,
         kEnd(pgFinished), fileWritten},
        {"1 Previous", To(1), Prev, kWelcome, {}},
        {"2 Previous", To(2), Prev, kTarget, {}},
        {"3 Previous", To(3), Prev, kFolders, {}},
        {"4 Previous", To(4), Prev, kPrefs, {}},
        {"5 Previous keeps the run", Then(Then(To(4), TickViewXml), To(5)), Prev, kProcessDone,
         [](Wizard& w) {
             EXPECT_FALSE(w.view.ProcessEnabled);
             EXPECT_EQ(w.view.Log.back(), "   Click on 'Next'.");
         }},
        {"6 Previous, cbViewXML ticked", Then(Then(To(4), TickViewXml), To(6)), Prev, kPreview, {}},
        {"6 Previous, cbViewXML not ticked", To(6), Prev, kProcessDone, {}},
        {"0 Cancel", {}, Cancel, kEnd(pgCancelled), {}},
        {"3 Cancel", To(3), Cancel, kEnd(pgCancelled), {}},
        {"6 Cancel", To(6), Cancel, kEnd(pgCancelled),
         [](Wizard& w) { EXPECT_FALSE(fs::exists(w.dir.File("CONTACTS.XML"))); }},
        {"7 Close", Then(To(3), Cancel), Cancel, kEnd(pgCancelled, false), nothingOpened},
        {"8 Close, cbShowFolderOnClose ticked", Then(Then(To(6), BrowseToScratch), Then(Next, TickShowFolder)), Cancel,
         kEnd(pgFinished, false), [](Wizard& w) { EXPECT_EQ(w.view.Opened, std::vector<std::string>{w.dir.Path()}); }},
        {"8 Close, cbShowFolderOnClose not ticked", Then(Then(To(6), BrowseToScratch), Next), Cancel,
         kEnd(pgFinished, false), nothingOpened},
    };
}

TEST(WizardLogic, TransitionTable) {
    for (const Transition& row : Transitions()) {
        SCOPED_TRACE(row.Name);
        Wizard w;
        if (row.Setup)
            row.Setup(w);
        row.Event(w);
        const Expected& e = row.Expect;
        const MemoryView& v = w.view;
        EXPECT_EQ(w.logic.CurrentPage(), e.Page);
        EXPECT_EQ(v.Page, e.Page);
        EXPECT_EQ(!v.Closed, e.Open);
        EXPECT_EQ(v.HeaderVisible, e.Header);
        if (e.Header) {
            EXPECT_EQ(v.Bold, e.Bold);
            EXPECT_EQ(v.Regular, e.Regular);
        }
        EXPECT_EQ(v.PrevVisible, e.PrevVisible);
        EXPECT_EQ(v.NextVisible, e.NextVisible);
        if (!e.Terminal) {
            EXPECT_EQ(v.PrevEnabled, e.PrevEnabled);
            EXPECT_EQ(v.NextEnabled, e.NextEnabled);
            EXPECT_EQ(v.NextCaption, e.NextCaption);
        }
        EXPECT_EQ(v.CancelCaption, e.CancelCaption);
        if (row.Check)
            row.Check(w);
        for (const Box& box : v.Boxes)
            EXPECT_NE(box.Icon, MsgIcon::Error) << box.Text;
    }
}

// ---- The process page's endings ----------------------------------------------------------

constexpr char kDuplicateStore[] = R"store(
store "Personal Folders"
  folder "Contacts" IPF.Contact
    contact
      FullName "Ann"
      Email1Address "ann@x"
    contact
      FullName "ANN"
      Email1Address "ann@y"
)store";

TEST(WizardLogic, EachOutcomeOfARunSetsTheButtonsAndTheLogEnding) {
    using import::DuplicateAnswer;
    struct Row {
        const char* Name;
        std::string Store;
        std::vector<import::DuplicateReply> Replies;
        std::vector<std::string> Ending;
        bool Box;
        bool NextAfter;
    };
    const Row rows[] = {
        {"done",
         kDuplicateStore,
         {{DuplicateAnswer::Skip, false}},
         {"", "==> 1 contacts added, 0 overwritten", "", "", "   Click on 'Next'."},
         false,
         true},
        {"cancelled",
         kDuplicateStore,
         {{DuplicateAnswer::Cancel, true}},
         {"The import process was cancelled by the user.", "Click on 'Previous' to make changes or 'Cancel' to quit."},
         false,
         false},
        {"nothing to import",
         "store \"P\"\n  folder \"Contacts\" IPF.Contact\n",
         {},
         {"No contacts were imported. You can click on 'Previous' to make changes."},
         true,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        Wizard w(row.Store);
        w.GoTo(pgProcess);
        w.view.Replies.assign(row.Replies.begin(), row.Replies.end());
        w.logic.btnProcessClick();
        ASSERT_GE(w.view.Log.size(), row.Ending.size());
        EXPECT_EQ(std::vector<std::string>(w.view.Log.end() - static_cast<long>(row.Ending.size()), w.view.Log.end()),
                  row.Ending);
        EXPECT_EQ(w.view.ApplyForAllCleared, 1);
        EXPECT_EQ(w.view.NextEnabled, row.NextAfter);
        EXPECT_EQ(w.view.ProcessEnabled, !row.NextAfter);
        if (row.Box) {
            ASSERT_EQ(w.view.Boxes.size(), 1u);
            EXPECT_EQ(w.view.Boxes[0].Text,
                      "There was no contacts to import.\rYou can click on 'Previous' to changes the options.");
            EXPECT_EQ(w.view.Boxes[0].Caption, "Import");
            EXPECT_EQ(w.view.Boxes[0].Icon, MsgIcon::Information);
            // The last line is written once the box is closed.
            EXPECT_EQ(w.view.LogWhenBoxShown[0], w.view.Log.size() - 1);
        } else {
            EXPECT_TRUE(w.view.Boxes.empty());
        }
    }
}

// A failed run keeps the page as it was: Proceed enabled, Next disabled, the error out.
TEST(WizardLogic, AFailedRunLeavesTheButtonsAndRaises) {
    Wizard w;
    w.GoTo(pgProcess);
    w.outlook.FailCall("ContactItem.Email1DisplayName", 1, outlook::hresult::MAPI_E_NOT_FOUND_);
    EXPECT_THROW(w.logic.btnProcessClick(), outlook::OutlookError);
    EXPECT_TRUE(w.view.ProcessEnabled);
    EXPECT_FALSE(w.view.NextEnabled);
    EXPECT_EQ(w.logic.CurrentPage(), pgProcess);
}

// ---- The target and save rules -----------------------------------------------------------

TEST(WizardLogic, TargetCheckAndTheFileThatASaveReplaces) {
    ScratchDir dir;
    fs::create_directories(dir.File("CONTACTS.XML.d/CONTACTS.XML"));
    std::ofstream(dir.File("contacts.xml"), std::ios::binary) << "x";
    std::ofstream(dir.File("Contacts.Xml.bak"), std::ios::binary) << "x";
    struct Row {
        std::string Path;
        bool Target;
    };
    const Row rows[] = {
        {"", false},
        {dir.File("contacts.xml"), true},
        {dir.File("Contacts.Xml.bak"), false},
        {dir.File("CONTACTS.XML.d/CONTACTS.XML"), false}, // a folder
        {dir.File("missing/CONTACTS.XML"), false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsContactsFileTarget(row.Path), row.Target) << row.Path;

    // The file already there is replaced under its own name; an exact spelling wins.
    EXPECT_EQ(ContactsFileIn(dir.Path()), dir.File("contacts.xml"));
    std::ofstream(dir.File("CONTACTS.XML"), std::ios::binary) << "x";
    EXPECT_EQ(ContactsFileIn(dir.Path()), dir.File("CONTACTS.XML"));
    EXPECT_EQ(ContactsFileIn(dir.File("CONTACTS.XML.d")), dir.File("CONTACTS.XML.d/CONTACTS.XML"));
}

TEST(WizardLogic, TheSaveBrowserStartsAtTheLastFolderThenThePspThenHome) {
    ScratchDir psp;
    Wizard w(kExampleStore, [&psp] { return PspPlaces{psp.Path(), {}}; });
    w.GoTo(pgSave);
    w.view.Folders.push_back(std::nullopt);
    w.logic.btnNextClick();
    w.view.Folders.push_back(w.dir.Path());
    w.logic.btnNextClick();
    ASSERT_EQ(w.logic.CurrentPage(), pgFinished);
    EXPECT_EQ(w.view.BrowserStarts, (std::vector<std::string>{psp.Path(), psp.Path()}));

    // Home when no PSP is connected; a folder that has gone since is not offered.
    Wizard home;
    home.GoTo(pgSave);
    home.view.Folders.push_back(home.dir.File("gone"));
    home.view.YesNo.push_back(mrNo);
    fs::create_directories(home.dir.File("gone"));
    std::ofstream(home.dir.File("gone/CONTACTS.XML")) << "old";
    home.logic.btnNextClick();
    fs::remove_all(home.dir.File("gone"));
    home.view.Folders.push_back(std::nullopt);
    home.logic.btnNextClick();
    EXPECT_EQ(home.view.BrowserStarts, (std::vector<std::string>{HomeStartFolder(), HomeStartFolder()}));
    EXPECT_EQ(home.logic.ContactsFolder(), "");
}

TEST(WizardLogic, MessagesAreShownAsUtf8) {
    EXPECT_EQ(MessageText("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(MessageText("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(MessageText("\xED\xA0\x80"), "\xC3\xAD\xC2\xA0\xE2\x82\xAC"); // a surrogate is no UTF-8
    EXPECT_EQ(AnsiText("Zo\xE9"), "Zo\xC3\xA9");
}

} // namespace wizard
} // namespace wizard
