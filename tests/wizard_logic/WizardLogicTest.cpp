// The wizard's page logic driven without a window: a view in memory records what the
// logic shows and answers its questions from a script.
#include "wizard/logic/WizardLogic.h"

#include "ExampleContacts.h"
#include "PageFlowTable.h"
#include "ScriptedAnswers.h"
#include "SlowOutlook.h"
#include "contacts/ContactsFile.h"
#include "fake/FakeOutlook.h"
#include "outlook/CodePage.h"
#include "outlook/ReadingWatch.h"
#include "platform/SystemText.h"
#include "wizard/logic/MemoryCheckTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

namespace wizard {
namespace {

namespace fs = std::filesystem;

using kvxtest::kExampleStore;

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
    void ShowPage(wizard::Page page) override { Page = page; }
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
    void SetAppendMode(bool append) override {
        if (append == Append)
            return;
        Append = append;
        Logic->rdAppendClick(append);
    }
    void SetXmlFileText(const fs::path& path) override {
        const std::string text = platform::Utf8Of(path);
        if (text == FileText)
            return;
        FileText = text;
        Logic->edtXMLFileChange(text);
    }
    void SetFileControlsEnabled(bool on) override { FileControlsEnabled = on; }
    CheckTree& FoldersTree() override { return Tree; }
    void SetCheckAllEnabled(bool on) override { CheckAllEnabled = on; }
    void SetUncheckAllEnabled(bool on) override { UncheckAllEnabled = on; }
    void SetAddNoEmails(bool on) override { NoEmails = on; }
    void SetUseEmail(bool on) override { UseEmailOption = on; }
    void SetProcessEnabled(bool on) override { ProcessEnabled = on; }
    void ClearLog() override { Log.clear(); }
    void AddLogLine(const std::string& ansi) override { Log.push_back(ansi); }
    void ShowXml(const std::vector<std::string>& ansiLines) override {
        Xml = ansiLines;
        XmlParts = {ansiLines.size()};
        if (OnXmlPart)
            OnXmlPart();
    }
    void AppendXml(const std::vector<std::string>& ansiLines) override {
        Xml.insert(Xml.end(), ansiLines.begin(), ansiLines.end());
        XmlParts.push_back(ansiLines.size());
        if (OnXmlPart)
            OnXmlPart();
    }
    // Tasks wait here until the test runs them, as a window's event loop would.
    void Post(std::function<void()> task) override {
        std::lock_guard<std::mutex> hold(PostedLock);
        Posted.push_back(std::move(task));
        PostedArrived.notify_all();
    }
    void ShowReading(const std::string& file, std::uint64_t done) override {
        ReadingShown = true;
        Reading.push_back({file, done});
    }
    void HideReading() override { ReadingShown = false; }
    // Runs posted tasks, waiting for more, until until() holds; false when it does not
    // within the deadline.
    bool RunPostedUntil(const std::function<bool()>& until,
                        std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (!until()) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> hold(PostedLock);
                // In slices: what until() looks at may change on another thread.
                if (!PostedArrived.wait_for(hold, std::chrono::milliseconds(5), [this] { return !Posted.empty(); })) {
                    if (std::chrono::steady_clock::now() >= end)
                        return until();
                    continue;
                }
                task = std::move(Posted.front());
                Posted.pop_front();
            }
            task();
        }
        return true;
    }
    ModalResult MessageBox(const std::string& text, const std::string& caption, MsgIcon icon,
                           MsgButtons buttons) override {
        Boxes.push_back({text, caption, icon, buttons});
        LogWhenBoxShown.push_back(Log.size());
        return kvxtest::AnswerMessageBox(YesNo, buttons, text);
    }
    std::optional<fs::path> OpenFile(const OpenFileRequest& request) override {
        return Files.Take("open-file dialog " + request.Title);
    }
    std::optional<fs::path> BrowseForFolder(const std::string& title, const fs::path& initialFolder) override {
        BrowserStarts.push_back(initialFolder);
        return Folders.Take("folder browser " + title);
    }
    void OpenFolder(const fs::path& path) override { Opened.push_back(path); }
    importer::DuplicateReply AskDuplicate(const std::string& ansiMessage) override {
        Asked.push_back(ansiMessage);
        LogWhenAsked.push_back(Log.size());
        AskedOn.push_back(std::this_thread::get_id());
        return Replies.Take("question: " + ansiMessage);
    }
    void ClearApplyForAll() override { ++ApplyForAllCleared; }
    void CloseWindow() override { Closed = true; }

    WizardLogic* Logic = nullptr;
    wizard::Page Page = wizard::Page::Welcome;
    bool HeaderVisible = true;
    std::string Bold, Regular;
    bool PrevEnabled = true, PrevVisible = true, NextEnabled = true, NextVisible = true;
    std::string NextCaption = "Next >", CancelCaption = "Cancel";
    bool Append = false;
    std::string FileText;
    bool FileControlsEnabled = false;
    MemoryCheckTree Tree;
    bool CheckAllEnabled = false, UncheckAllEnabled = false;
    bool NoEmails = true, UseEmailOption = false;
    bool ProcessEnabled = false;
    std::vector<std::string> Log;
    std::vector<std::string> Xml;
    // The lines of each part of the preview as it arrived, and what showing one costs.
    std::vector<std::size_t> XmlParts;
    std::function<void()> OnXmlPart;
    std::vector<Box> Boxes;
    std::vector<std::size_t> LogWhenBoxShown;
    kvxtest::ScriptedAnswers<ModalResult> YesNo;
    kvxtest::ScriptedAnswers<std::optional<fs::path>> Files, Folders;
    std::vector<fs::path> BrowserStarts, Opened;
    std::vector<std::string> Asked;
    kvxtest::ScriptedAnswers<importer::DuplicateReply> Replies;
    int ApplyForAllCleared = 0;
    bool Closed = false;
    bool ReadingShown = false;
    std::vector<std::size_t> LogWhenAsked;
    std::vector<std::thread::id> AskedOn;
    std::vector<std::pair<std::string, std::uint64_t>> Reading;
    std::mutex PostedLock;
    std::condition_variable PostedArrived;
    std::deque<std::function<void()>> Posted;
};

// A scratch folder of the test's own.
class ScratchDir {
public:
    ScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        static int made = 0;
        path_ = fs::temp_directory_path() /
                (std::string("kvx_logic_") + info->name() + "_" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + std::to_string(++made));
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

class Wizard : public kvxtest::flow::Driver {
public:
    // beside: the long steps run on a thread of their own, as in the windows, and every
    // look at the wizard first lets the posted work run until the step has ended.
    explicit Wizard(const std::string& store = kExampleStore, PspLocator psp = {}, bool beside = false)
        : outlook(outlook::fake::ParseOutlookDescription(store)),
          logic(view, outlook, std::move(psp), beside ? MakeThreadRunner() : nullptr) {
        view.Logic = &logic;
        logic.FormCreate();
    }
    // flow::Driver. A window delivers no click to a button that is disabled or hidden; the
    // user waits for the step a click starts to end.
    void Next() override {
        if (view.NextEnabled && view.NextVisible)
            logic.btnNextClick();
        Settle();
    }
    void Prev() override {
        if (view.PrevEnabled && view.PrevVisible)
            logic.btnPrevClick();
        Settle();
    }
    void Cancel() override {
        logic.btnCancelClick();
        Settle();
    }
    void Proceed() override {
        logic.btnProcessClick();
        Settle();
    }
    void UncheckAll() override { logic.btnUncheckAllClick(); }
    void Settle() {
        EXPECT_TRUE(view.RunPostedUntil([this] { return !logic.Working(); })) << "a step never ended";
    }
    void ChooseExistingFile() override { view.SetAppendMode(true); }
    // What a window reports when the user ticks the box.
    void TickViewXml() override { logic.cbViewXMLClick(true); }
    void TickShowFolderOnClose() override { logic.cbShowFolderOnCloseClick(true); }
    void AnswerFolder(bool chooseScratch) override {
        view.Folders.push_back(chooseScratch ? std::optional<fs::path>(dir.Path()) : std::nullopt);
    }
    void AnswerYesNo(ModalResult answer) override { view.YesNo.push_back(answer); }
    kvxtest::flow::Shown State() override {
        Settle();
        EXPECT_EQ(view.Page, logic.CurrentPage());
        kvxtest::flow::Shown s;
        s.Page = view.Page;
        s.Open = !view.Closed;
        s.Header = view.HeaderVisible;
        s.Bold = view.Bold;
        s.Regular = view.Regular;
        s.PrevEnabled = view.PrevEnabled;
        s.PrevVisible = view.PrevVisible;
        s.NextEnabled = view.NextEnabled;
        s.NextVisible = view.NextVisible;
        s.NextCaption = view.NextCaption;
        s.CancelCaption = view.CancelCaption;
        s.ProcessEnabled = view.ProcessEnabled;
        for (const std::string& line : view.Log)
            s.Log.push_back(outlook::SystemCodePageToUtf8(line));
        for (const std::string& line : view.Xml)
            s.Preview += (s.Preview.empty() ? "" : "\n") + outlook::SystemCodePageToUtf8(line);
        return s;
    }
    fs::path ScratchFolder() override { return dir.Path(); }
    fs::path ContactsFolder() override { return logic.ContactsFolder(); }
    std::vector<fs::path> OpenedFolders() override { return view.Opened; }
    std::vector<std::string> ErrorBoxes() override {
        std::vector<std::string> boxes;
        for (const Box& box : view.Boxes)
            if (box.Icon == MsgIcon::Error)
                boxes.push_back(box.Text);
        return boxes;
    }

    MemoryView view;
    outlook::fake::FakeOutlook outlook;
    WizardLogic logic;
    ScratchDir dir;
};

// ---- The transition table ------------------------------------------------------------

namespace flow = kvxtest::flow;

TEST(WizardLogic, TransitionTable) {
    for (const flow::Transition& row : flow::Transitions()) {
        SCOPED_TRACE(row.Name);
        Wizard w;
        flow::RunRow(w, row);
    }
}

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

// ---- The folders page ---------------------------------------------------------------------

// The save step starts in the folder of the file browsed to on the target page, as it
// stood when the folders page was first entered.
TEST(WizardLogic, TheContactsFolderIsTheFolderOfTheBrowsedFile) {
    const struct {
        bool Append;
        std::string Browsed; // empty: Browse never used
        std::string Folder;
    } cases[] = {
        {false, "E:\\PSP\\Data\\CONTACTS.XML", ""},
        {true, "E:\\PSP\\Data\\CONTACTS.XML", "E:\\PSP\\Data\\"},
        {true, "", ""}, // a typed name does not count
        {true, "CONTACTS.XML", ""},
        {true, "E:CONTACTS.XML", "E:"},
        {true, "/media/psp/PSP/DATA/CONTACTS.XML", "/media/psp/PSP/DATA/"},
        {true, "/mnt/a\\b/c:d\\CONTACTS.XML", "/mnt/a\\b/c:d\\"},
        {true, "/CONTACTS.XML", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Browsed);
        Wizard w;
        w.GoTo(Page::Target);
        w.view.SetAppendMode(true);
        if (c.Browsed.empty()) {
            w.view.SetXmlFileText("/typed/CONTACTS.XML");
        } else {
            w.view.Files.push_back(c.Browsed);
            w.logic.btnBrowseClick();
        }
        w.view.SetAppendMode(c.Append);
        // The files named need not exist: the step is taken without the target check.
        w.logic.btnNextClick();
        ASSERT_EQ(w.logic.CurrentPage(), Page::Folders);
        EXPECT_EQ(w.logic.ContactsFolder(), c.Folder);
        // Later entries leave it as it is.
        w.view.Files.push_back("/elsewhere/CONTACTS.XML");
        w.logic.btnPrevClick();
        w.logic.btnBrowseClick();
        w.logic.btnNextClick();
        EXPECT_EQ(w.logic.ContactsFolder(), c.Folder);
    }
}

TEST(WizardLogic, AFolderBuildThatCannotReadTheFoldersSaysSoAndCloses) {
    for (const char* member : {"Application.Connect", "NameSpace.Folders", "Folders.Count"}) {
        SCOPED_TRACE(member);
        Wizard w;
        w.outlook.FailCall(member, outlook::fake::FakeOutlook::kAlways, static_cast<std::int32_t>(0x80040154u));
        w.GoTo(Page::Folders);
        ASSERT_EQ(w.view.Boxes.size(), 1u);
        EXPECT_EQ(w.view.Boxes[0].Text, "Cannot access the Outlook Contacts Folders.");
        EXPECT_EQ(w.view.Boxes[0].Caption, "Error");
        EXPECT_EQ(w.view.Boxes[0].Icon, MsgIcon::Error);
        EXPECT_TRUE(w.view.Closed);
        EXPECT_FALSE(w.view.NextEnabled);
        EXPECT_FALSE(w.view.CheckAllEnabled);
    }
}

// ---- Control events ------------------------------------------------------------------------

// An error escaping a handler ends in the stop box, whichever control ran it; every
// binding names a control of the main form once per event.
TEST(WizardLogic, EventsRunGuardedFromTheBindingTable) {
    Wizard w;
    w.GoTo(Page::Process);
    w.outlook.FailCall("ContactItem.Email1DisplayName", 1, outlook::hresult::MAPI_E_NOT_FOUND_);
    const std::vector<const EventBinding*> proceed = WizardLogic::BindingsOf("btnProcess", ControlEvent::Click);
    ASSERT_EQ(proceed.size(), 1u);
    w.logic.Dispatch(*proceed[0]);
    ASSERT_EQ(w.view.Boxes.size(), 1u);
    EXPECT_EQ(w.view.Boxes[0].Caption, kApplicationTitle);
    EXPECT_EQ(w.view.Boxes[0].Icon, MsgIcon::Error);
    EXPECT_EQ(w.logic.CurrentPage(), Page::Process);

    w.logic.Guarded([] { throw 42; });
    ASSERT_EQ(w.view.Boxes.size(), 2u);
    EXPECT_EQ(w.view.Boxes[1].Text, "An unknown error occurred.");

    // Label13 is the second label of rdAppend.
    EXPECT_EQ(WizardLogic::BindingsOf("Label13", ControlEvent::Click).size(), 1u);
    EXPECT_TRUE(WizardLogic::BindingsOf("Button1", ControlEvent::Click).empty()); // the About box is the window's
    std::set<std::pair<std::string, ControlEvent>> seen;
    for (const EventBinding& binding : WizardLogic::EventBindings())
        EXPECT_TRUE(seen.insert({binding.Control, binding.Event}).second) << binding.Control;
}

// The choices travel with the events that change them, and the run takes them from there.
TEST(WizardLogic, TheRunTakesTheChoicesTheEventsReported) {
    Wizard w(kDuplicateStore);
    w.GoTo(Page::Preferences);
    w.logic.Label10Click(); // ticks cbUseEmail
    EXPECT_TRUE(w.view.UseEmailOption);
    w.logic.cbAddNoEmailsClick(false);
    w.logic.Label9Click();
    EXPECT_TRUE(w.view.NoEmails);
    w.logic.btnNextClick();
    w.view.Replies.push_back({importer::DuplicateAnswer::Skip, false});
    w.logic.btnProcessClick();
    w.logic.cbViewXMLClick(true);
    w.logic.btnNextClick();
    ASSERT_EQ(w.logic.CurrentPage(), Page::Preview);
    const std::string xml = [&] {
        std::string all;
        for (const std::string& line : w.view.Xml)
            all += line + "\n";
        return all;
    }();
    // With cbUseEmail ticked the address names itself.
    EXPECT_NE(xml.find("name=\"ann@x\""), std::string::npos) << xml;
}

// ---- The process page's endings ----------------------------------------------------------

TEST(WizardLogic, EachOutcomeOfARunSetsTheButtonsAndTheLogEnding) {
    using importer::DuplicateAnswer;
    struct Row {
        const char* Name;
        std::string Store;
        std::vector<importer::DuplicateReply> Replies;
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
        w.GoTo(Page::Process);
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
    w.GoTo(Page::Process);
    w.outlook.FailCall("ContactItem.Email1DisplayName", 1, outlook::hresult::MAPI_E_NOT_FOUND_);
    EXPECT_THROW(w.logic.btnProcessClick(), outlook::OutlookError);
    EXPECT_TRUE(w.view.ProcessEnabled);
    EXPECT_FALSE(w.view.NextEnabled);
    EXPECT_EQ(w.logic.CurrentPage(), Page::Process);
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
        EXPECT_EQ(contacts::IsContactsFileTarget(row.Path), row.Target) << row.Path;

    // The file already there is replaced under its own name; an exact spelling wins.
    EXPECT_EQ(contacts::ContactsFileIn(dir.Path()), dir.File("contacts.xml"));
    std::ofstream(dir.File("CONTACTS.XML"), std::ios::binary) << "x";
    EXPECT_EQ(contacts::ContactsFileIn(dir.Path()), dir.File("CONTACTS.XML"));
    EXPECT_EQ(contacts::ContactsFileIn(dir.File("CONTACTS.XML.d")), dir.File("CONTACTS.XML.d/CONTACTS.XML"));
}

TEST(WizardLogic, TheSaveBrowserStartsAtTheLastFolderThenThePspThenHome) {
    ScratchDir psp;
    Wizard w(kExampleStore, [&psp] { return PspPlaces{psp.Path(), {}}; });
    w.GoTo(Page::Save);
    w.view.Folders.push_back(std::nullopt);
    w.logic.btnNextClick();
    w.view.Folders.push_back(w.dir.Path());
    w.logic.btnNextClick();
    ASSERT_EQ(w.logic.CurrentPage(), Page::Finished);
    EXPECT_EQ(w.view.BrowserStarts, (std::vector<fs::path>{psp.Path(), psp.Path()}));

    // Home when no PSP is connected; a folder that has gone since is not offered.
    Wizard home;
    home.GoTo(Page::Save);
    home.view.Folders.push_back(home.dir.File("gone"));
    home.view.YesNo.push_back(ModalResult::No);
    fs::create_directories(home.dir.File("gone"));
    std::ofstream(home.dir.File("gone/CONTACTS.XML")) << "old";
    home.logic.btnNextClick();
    fs::remove_all(home.dir.File("gone"));
    home.view.Folders.push_back(std::nullopt);
    home.logic.btnNextClick();
    EXPECT_EQ(home.view.BrowserStarts, (std::vector<fs::path>{HomeStartFolder(), HomeStartFolder()}));
    EXPECT_EQ(home.logic.ContactsFolder(), "");
}

TEST(WizardLogic, MessagesAreShownAsUtf8) {
    EXPECT_EQ(outlook::MessageToUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(outlook::MessageToUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(outlook::MessageToUtf8("\xED\xA0\x80"), "\xC3\xAD\xC2\xA0\xE2\x82\xAC"); // a surrogate is no UTF-8
    EXPECT_EQ(outlook::SystemCodePageToUtf8("Zo\xE9"), "Zo\xC3\xA9");
}

// ---- The long steps beside the window ------------------------------------------------------

using namespace std::chrono_literals;

using kvxtest::HoldUntil;
using kvxtest::ManyContactsStore;

TEST(WizardLogicBeside, TransitionTable) {
    for (const flow::Transition& row : flow::Transitions()) {
        SCOPED_TRACE(row.Name);
        Wizard w(kExampleStore, {}, true);
        flow::RunRow(w, row);
    }
}

// Page 2 shows at once while the data files open, with the file being read and how far
// it is; the tree fills when they are open, and Cancel ends the reading instead.
TEST(WizardLogicBeside, OpeningShowsItsProgressThenTheTreeOrEndsOnCancel) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "finished");
        Wizard w(kExampleStore, {}, true);
        std::atomic<bool> release{false};
        std::atomic<bool> connectEnded{false};
        w.outlook.OnCall([&](const std::string& member, int) {
            if (member != "Application.Connect")
                return;
            outlook::ReportReading("/data/big.pst", 0);
            outlook::ReportReading("/data/big.pst", 5000);
            try {
                HoldUntil(release);
            } catch (...) {
                connectEnded = true;
                throw;
            }
            connectEnded = true;
        });
        w.GoTo(Page::Target);
        w.logic.btnNextClick();
        EXPECT_EQ(w.logic.CurrentPage(), Page::Folders);
        EXPECT_TRUE(w.logic.Working());
        EXPECT_TRUE(w.view.ReadingShown);
        EXPECT_FALSE(w.view.NextEnabled);
        EXPECT_FALSE(w.view.PrevEnabled);
        EXPECT_EQ(w.view.Tree.Count(), 0);
        ASSERT_TRUE(
            w.view.RunPostedUntil([&] { return !w.view.Reading.empty() && w.view.Reading.back().second == 5000; }));
        EXPECT_EQ(w.view.Reading.back().first, "/data/big.pst");
        // A click that would start another step waits for nothing and is not taken.
        w.logic.Dispatch(*WizardLogic::BindingsOf("btnPrev", ControlEvent::Click).at(0));
        EXPECT_EQ(w.logic.CurrentPage(), Page::Folders);
        if (cancel) {
            w.logic.Dispatch(*WizardLogic::BindingsOf("btnCancel", ControlEvent::Click).at(0));
            EXPECT_EQ(w.logic.CurrentPage(), Page::Cancelled);
            EXPECT_FALSE(w.view.ReadingShown);
            EXPECT_FALSE(w.logic.Working());
            // The reading ends, and nothing of it reaches the window.
            ASSERT_TRUE(w.view.RunPostedUntil([&] { return connectEnded.load(); }));
            w.view.RunPostedUntil([] { return false; }, 200ms);
            EXPECT_EQ(w.view.Tree.Count(), 0);
            EXPECT_TRUE(w.view.Boxes.empty());
            EXPECT_EQ(w.logic.CurrentPage(), Page::Cancelled);
            EXPECT_FALSE(w.outlook.Connected());
        } else {
            release = true;
            ASSERT_TRUE(w.view.RunPostedUntil([&] { return !w.logic.Working(); }));
            EXPECT_FALSE(w.view.ReadingShown);
            EXPECT_EQ(w.view.Tree.Count(), 1);
            EXPECT_TRUE(w.view.NextEnabled);
            EXPECT_TRUE(w.view.PrevEnabled);
        }
    }
}

// The run's lines reach the window while it works; Cancel ends it at the next contact.
TEST(WizardLogicBeside, TheRunShowsItsLinesAsItGoesAndCancelEndsIt) {
    Wizard w(ManyContactsStore(50), {}, true);
    w.GoTo(Page::Process);
    std::atomic<bool> release{false};
    std::atomic<bool> held{false};
    w.outlook.OnCall([&](const std::string& member, int occurrence) {
        // Held long enough at the 20th that the lines before it are shown.
        if (member == "Item.QueryContact" && occurrence == 20)
            std::this_thread::sleep_for(150ms);
        if (member == "Item.QueryContact" && occurrence == 40) {
            held = true;
            HoldUntil(release);
        }
    });
    w.logic.btnProcessClick();
    EXPECT_TRUE(w.logic.Working());
    ASSERT_TRUE(w.view.RunPostedUntil([&] {
        return std::find(w.view.Log.begin(), w.view.Log.end(), " - Adding contact Person 20") != w.view.Log.end();
    }));
    ASSERT_TRUE(w.view.RunPostedUntil([&] { return held.load(); }));
    EXPECT_TRUE(w.logic.Working());
    // The buttons keep the states the page had before the run.
    EXPECT_TRUE(w.view.ProcessEnabled);
    EXPECT_FALSE(w.view.NextEnabled);
    w.logic.Dispatch(*WizardLogic::BindingsOf("btnCancel", ControlEvent::Click).at(0));
    EXPECT_EQ(w.logic.CurrentPage(), Page::Cancelled);
    w.logic.FormClose(); // waits for the run to end
    // The read held at the 40th contact was stopped, and nothing after it was read.
    EXPECT_EQ(w.outlook.CallCount("Item.QueryContact"), 40);
    EXPECT_EQ(w.logic.Document().Root().ChildCount(), 39);
}

// The overwrite question is asked on the window's thread, below the lines before it, and
// the run goes on with its answer.
TEST(WizardLogicBeside, TheRunAsksItsQuestionThroughTheWindow) {
    Wizard w(kDuplicateStore, {}, true);
    w.GoTo(Page::Process);
    w.view.Replies.push_back({importer::DuplicateAnswer::Skip, false});
    w.logic.btnProcessClick();
    ASSERT_TRUE(w.view.RunPostedUntil([&] { return !w.logic.Working(); }));
    ASSERT_EQ(w.view.Asked, std::vector<std::string>{"The contact ANN already exists."});
    EXPECT_EQ(w.view.AskedOn[0], std::this_thread::get_id());
    EXPECT_EQ(w.view.LogWhenAsked[0], 2u); // "Folder \\Contacts :" and Ann's line
    EXPECT_EQ(w.view.Log.back(), "   Click on 'Next'.");
    EXPECT_TRUE(w.view.NextEnabled);
}

// A preview too large for one part arrives in parts and ends as the one-piece preview.
TEST(WizardLogicBeside, ALargePreviewArrivesInPartsWhole) {
    std::vector<std::string> whole;
    for (const bool beside : {false, true}) {
        Wizard w(ManyContactsStore(2500), {}, beside);
        w.GoTo(Page::Process);
        w.TickViewXml();
        w.GoTo(Page::Preview);
        ASSERT_EQ(w.logic.CurrentPage(), Page::Preview);
        if (!beside)
            whole = w.view.Xml;
        else
            EXPECT_EQ(w.view.Xml, whole);
    }
    EXPECT_GT(whole.size(), 8192u); // three parts at least
}

// The parts grow while each costs the text control little, and stay at their first size
// while each costs it long.
TEST(WizardLogicBeside, PreviewPartsFollowTheTextControlsPace) {
    for (const bool slow : {true, false}) {
        SCOPED_TRACE(slow ? "slow" : "fast");
        Wizard w(ManyContactsStore(2500), {}, true);
        w.GoTo(Page::Process);
        w.TickViewXml();
        // Only the first parts are slow, so that the test stays short.
        w.view.OnXmlPart = [&w, slow] {
            if (slow && w.view.XmlParts.size() <= 3)
                std::this_thread::sleep_for(60ms);
        };
        w.GoTo(Page::Preview);
        const std::vector<std::size_t>& parts = w.view.XmlParts;
        ASSERT_GE(parts.size(), slow ? 4u : 2u);
        if (slow)
            EXPECT_EQ(std::vector<std::size_t>(parts.begin(), parts.begin() + 4),
                      std::vector<std::size_t>(4, parts[0]));
        else
            EXPECT_GT(parts[1], parts[0]);
    }
}

// Tasks posted faster than the window's thread runs them keep their order and leave the
// window turns of its own in between, instead of holding it until the last has run.
TEST(WindowThread, TasksTakeTurnsOfTheWindowsLoopInOrder) {
    std::deque<std::function<void()>> turns; // each entry: one turn of the window's loop
    std::mutex turnsLock;
    const WindowThread window([&](std::function<void()> task) {
        std::lock_guard<std::mutex> hold(turnsLock);
        turns.push_back(std::move(task));
    });
    auto runTurn = [&] {
        std::function<void()> turn;
        {
            std::lock_guard<std::mutex> hold(turnsLock);
            if (turns.empty())
                return false;
            turn = std::move(turns.front());
            turns.pop_front();
        }
        turn();
        return true;
    };
    std::vector<int> ran;
    std::thread work([&] {
        for (int i = 0; i < 20; ++i)
            window.Post([&ran, i] {
                std::this_thread::sleep_for(5ms);
                ran.push_back(i);
            });
    });
    work.join();
    // A toolkit may run all that waits at one turn: what waits for it is one turn of ours.
    EXPECT_EQ(turns.size(), 1u);
    int turnsTaken = 0;
    while (runTurn())
        ++turnsTaken;
    std::vector<int> expected(20);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(ran, expected);
    EXPECT_GE(turnsTaken, 2); // 100 ms of tasks

    // A task that throws leaves the ones after it to the next turn.
    ran.clear();
    window.Post([&ran] { ran.push_back(1); });
    window.Post([] { throw std::runtime_error("task failed"); });
    window.Post([&ran] { ran.push_back(3); });
    EXPECT_THROW(runTurn(), std::runtime_error);
    EXPECT_TRUE(runTurn());
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    EXPECT_FALSE(runTurn());
}

} // namespace
} // namespace wizard
