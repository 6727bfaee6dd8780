// Every transition of the wizard's page flow as one table, run against any harness that
// can drive the wizard and tell what it shows: the page logic with a view in memory, and
// the Qt window with its real widgets.
#pragma once

#include "ExampleContacts.h"
#include "wizard/logic/WizardView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace wizard {
// Test messages name pages and dialog results by their numbers.
inline std::ostream& operator<<(std::ostream& out, Page page) {
    // The cast is needed: streaming the page itself here would call this same operator again
    // without end.
    return out << static_cast<int>(page);
}
// Both operators sit in the enums' own namespace, where argument-dependent lookup finds them when
// GoogleTest prints a failed comparison made in another namespace.
inline std::ostream& operator<<(std::ostream& out, ModalResult result) {
    return out << static_cast<int>(result);
}
} // namespace wizard

namespace kvxtest::flow {

using wizard::Page;
// The row names in Transitions() refer to pages by number: 0 for Welcome, 1 to 6 for Target
// through Save in walking order, 7 for Cancelled and 8 for Finished.
inline constexpr Page kWelcome = Page::Welcome;
inline constexpr Page kTarget = Page::Target;
inline constexpr Page kFolders = Page::Folders;
inline constexpr Page kPreferences = Page::Preferences;
inline constexpr Page kProcess = Page::Process;
inline constexpr Page kPreview = Page::Preview;
inline constexpr Page kSave = Page::Save;
inline constexpr Page kCancelled = Page::Cancelled;
inline constexpr Page kFinished = Page::Finished;
// The pages that Next walks through before the save, in order.
inline constexpr Page kWalkedPages[] = {kWelcome, kTarget, kFolders, kPreferences, kProcess, kPreview, kSave};
inline constexpr wizard::ModalResult kYes = wizard::ModalResult::Yes; // the answers of a question box
inline constexpr wizard::ModalResult kNo = wizard::ModalResult::No;

// What the window shows, read the same way from any harness.
struct Shown {
    // The type is written qualified because the member has the same name; a plain Page would
    // change its meaning inside the struct.
    wizard::Page Page = kWelcome;
    bool Open = true; // the main window is still open
    bool Header = true;
    std::string Bold, Regular;
    bool PrevEnabled = true, PrevVisible = true, NextEnabled = true, NextVisible = true;
    std::string NextCaption, CancelCaption;
    bool ProcessEnabled = false;
    std::vector<std::string> Log; // UTF-8
    std::string Preview;          // the preview's text, lines joined by "\n"
};

// A fresh wizard on the example store, driven as the user would drive it.
class Driver {
public:
    virtual ~Driver() = default;
    // Next until the page is reached, with a successful import on the way past page 4.
    void GoTo(wizard::Page page) {
        // Moves forward only, and does nothing when the wizard is already at or past the page. The
        // comparisons need the Page values to rise in walking order. The kSave bound keeps a
        // target beyond it from clicking Save. Asking for kPreview without the XML view ticked
        // ends on kSave with no failure, because Next skips the preview and the loop then sees a
        // page past the target.
        for (Shown s = State(); s.Page < page && s.Page < kSave; s = State()) {
            // Next stays disabled on the process page until an import has run. If a setup step has
            // already clicked Proceed, Next is enabled and the import is not run a second time.
            if (s.Page == kProcess && !s.NextEnabled)
                Proceed();
            Next();
            // A click that leaves the page unchanged would repeat for ever, so the walk reports it
            // and gives up. The failure does not end the test: the row's event and checks still
            // run, from the page where the walk stuck.
            if (State().Page == s.Page) {
                ADD_FAILURE() << "stuck on page " << s.Page;
                return;
            }
        }
    }
    // Clicks; a disabled or hidden button takes none.
    virtual void Next() = 0;
    virtual void Prev() = 0;
    virtual void Cancel() = 0;
    virtual void Proceed() = 0;
    virtual void UncheckAll() = 0;
    // Switches the mode without naming a file; the row that uses it expects Next to be disabled
    // afterwards.
    virtual void ChooseExistingFile() = 0; // rdAppend
    virtual void TickViewXml() = 0;
    virtual void TickShowFolderOnClose() = 0;
    // Scripts the folder browser's next answer: the scratch folder, or Cancel.
    virtual void AnswerFolder(bool chooseScratch) = 0;
    // Rows call this in their setup, before the click that raises the question, so a harness has
    // to keep the answer until the box appears.
    virtual void AnswerYesNo(wizard::ModalResult answer) = 0;
    virtual Shown State() = 0;
    virtual std::filesystem::path ScratchFolder() = 0;
    virtual std::filesystem::path ContactsFolder() = 0;
    virtual std::vector<std::filesystem::path> OpenedFolders() = 0;
    // The message boxes with the error icon shown so far.
    virtual std::vector<std::string> ErrorBoxes() = 0;
};

// The defaults describe an ordinary middle page with every button shown and enabled, so a page
// states just its differences. The constants below fill this by position: moving or inserting a
// field silently shifts their values.
struct Expected {
    wizard::Page Page;
    bool Open = true;
    bool Header = true;
    // Null is allowed only together with Header false: RunRow compares this with a std::string,
    // which is undefined for a null pointer.
    const char* Bold = nullptr; // checked while the header band shows
    const char* Regular = nullptr;
    bool PrevEnabled = true;
    bool PrevVisible = true;
    bool NextEnabled = true;
    bool NextVisible = true;
    // May be null only when Terminal is true, since RunRow then skips the comparison.
    const char* NextCaption = "Next >";
    const char* CancelCaption = "Cancel";
    // Pages 7 and 8 hide Previous and Next and leave their other states as they were.
    bool Terminal = false;
};

using Step = std::function<void(Driver&)>;

// Setup brings a fresh wizard to the starting state, Event is the one action under test. Setup and
// Check may be empty, as RunRow tests them first; Event is called untested, and an empty one would
// throw std::bad_function_call.
struct Transition {
    const char* Name;
    Step Setup;
    Step Event;
    Expected Expect;
    Step Check; // further checks of the row, may be empty
};

inline Step To(wizard::Page page) {
    return [page](Driver& d) { d.GoTo(page); };
}
// Runs a, then b, on the same driver; longer sequences are nested calls. Neither step may be
// empty, since both are called without a test.
inline Step Then(Step a, Step b) {
    return [a, b](Driver& d) {
        a(d);
        b(d);
    };
}
inline const Step Next = [](Driver& d) { d.Next(); };
inline const Step Prev = [](Driver& d) { d.Prev(); };
inline const Step Cancel = [](Driver& d) { d.Cancel(); };
inline const Step Proceed = [](Driver& d) { d.Proceed(); };
inline const Step TickViewXml = [](Driver& d) { d.TickViewXml(); };
inline const Step TickShowFolder = [](Driver& d) { d.TickShowFolderOnClose(); };
inline const Step BrowseToScratch = [](Driver& d) { d.AnswerFolder(true); };
inline Step Answer(wizard::ModalResult yesNo) {
    return [yesNo](Driver& d) { d.AnswerYesNo(yesNo); };
}

// Binary mode keeps the "\r\n" line ends that kExampleContactsFile contains; a text-mode read on
// Windows would turn them into "\n" and the comparison would fail. The "<missing>" marker tells an
// absent file from an empty one.
inline std::string SavedFile(Driver& d) {
    std::ifstream in(std::filesystem::path(d.ScratchFolder()) / "CONTACTS.XML", std::ios::binary);
    if (!in)
        return "<missing>";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
// The temporary stream closes at the end of the statement, so the old contents are on disk before
// the save looks at the folder. Three bytes are enough to tell a kept file from a rewritten one.
inline const Step PutOldFile = [](Driver& d) {
    std::ofstream(std::filesystem::path(d.ScratchFolder()) / "CONTACTS.XML", std::ios::binary) << "old";
};

// These captions are compared character for character with what the window shows, so spacing and
// punctuation count, including the space before the question mark.
inline constexpr const char* kTargetBold = "Create a new file or edit an existing one ?";
inline constexpr const char* kTargetText = "What do you want to do ?";
inline constexpr const char* kFoldersBold = "Contacts folders selection.";
inline constexpr const char* kFoldersText = "Select the folders to include in the import process.";
inline constexpr const char* kPrefsBold = "Preferences";
inline constexpr const char* kPrefsText = "Set your preferences here.";
inline constexpr const char* kProcessBold = "Generate the contacts list.";
inline constexpr const char* kProcessText =
    "Click on 'Proceed' if you're ok with your settings. Else click on 'Previous'.";
inline constexpr const char* kPreviewBold = "Generated XML Code.";
inline constexpr const char* kPreviewText = "Here is the generated XML code. Click on 'Previous' to make changes.";
inline constexpr const char* kSaveBold = "Save the generated contacts file.";
inline constexpr const char* kSaveText = "Click on 'Save' to save the contacts file.";

// Previous is disabled here but still visible, and the null texts are allowed because the header
// band is hidden.
inline constexpr Expected kWelcomePage{kWelcome, true, false, nullptr, nullptr, false};
inline constexpr Expected kTargetPage{kTarget, true, true, kTargetBold, kTargetText};
inline constexpr Expected kFoldersPage{kFolders, true, true, kFoldersBold, kFoldersText};
inline constexpr Expected kPrefsPage{kPreferences, true, true, kPrefsBold, kPrefsText};
// The last value is NextEnabled: the page as reached before an import has run. kProcessDone is the
// same page afterwards, with Next enabled by default.
inline constexpr Expected kProcessFresh{kProcess, true, true, kProcessBold, kProcessText, true, true, false};
inline constexpr Expected kProcessDone{kProcess, true, true, kProcessBold, kProcessText};
inline constexpr Expected kPreviewPage{kPreview, true, true, kPreviewBold, kPreviewText};
// The four true values repeat the defaults, just to reach NextCaption by position.
inline constexpr Expected kSavePage{kSave, true, true, kSaveBold, kSaveText, true, true, true, true, "Save"};
// Sets Terminal, so the enabled states and the null Next caption given here are not compared. Pass
// open as false for the state after Close has been clicked.
inline constexpr Expected EndPage(wizard::Page page, bool open = true) {
    return {page, open, false, nullptr, nullptr, false, false, false, false, nullptr, "Close", true};
}

// One entry for each log line, compared as a whole, so the empty strings count and nothing else
// may be in the log. The long third entry is several adjacent literals joined into one line; a
// comma between them would split it.
inline const std::vector<std::string> kProcessIntro = {
    "",
    "!!IMPORTANT!!",
    " If a dialog box appears about a program trying to access your email addresses, tick the box next to 'Allow' "
    "and select a long time like 10 min then click 'Yes'. If the import process looks like he has stopped, restore "
    "Outlook to see the alert.",
    "",
    " Only the contacts having a FullName will be imported.",
    "",
    " Click on 'Proceed'.",
};

inline std::vector<Transition> Transitions() {
    auto fileWritten = [](Driver& d) {
        EXPECT_EQ(SavedFile(d), kExampleContactsFile);
        EXPECT_EQ(d.ContactsFolder(), d.ScratchFolder());
    };
    auto fileKept = [](Driver& d) { EXPECT_EQ(SavedFile(d), "old"); };
    auto noFile = [](Driver& d) { EXPECT_EQ(SavedFile(d), "<missing>"); };
    auto nothingOpened = [](Driver& d) { EXPECT_TRUE(d.OpenedFolders().empty()); };
    auto scratchOpened = [](Driver& d) {
        EXPECT_EQ(d.OpenedFolders(), std::vector<std::filesystem::path>{d.ScratchFolder()});
    };
    // Both copies expect the starting page again: Next is disabled there, so the click must change
    // nothing.
    Expected targetExistingMode = kTargetPage;
    targetExistingMode.NextEnabled = false;
    Expected foldersNoneTicked = kFoldersPage;
    foldersNoneTicked.NextEnabled = false;

    // Each row starts from the welcome page. In "5 Next", To(kProcess) clicks Next four times (0
    // to 4), the XML view is ticked, and To(kPreview) runs the import and clicks Next to reach 5;
    // the event then leads to 6. The tick takes effect when Next is clicked, so it may come before
    // or after the import.
    return {
        {"0 Next", {}, Next, kTargetPage, {}},
        {"1 Next in new-file mode", To(kTarget), Next, kFoldersPage, {}},
        {"1 Next in existing-file mode without a file",
         Then(To(kTarget), [](Driver& d) { d.ChooseExistingFile(); }),
         Next,
         targetExistingMode,
         {}},
        {"2 Next", To(kFolders), Next, kPrefsPage, {}},
        {"2 Next with every folder unticked",
         Then(To(kFolders), [](Driver& d) { d.UncheckAll(); }),
         Next,
         foldersNoneTicked,
         {}},
        {"3 Next", To(kPreferences), Next, kProcessFresh,
         [](Driver& d) {
             const Shown s = d.State();
             EXPECT_TRUE(s.ProcessEnabled);
             EXPECT_EQ(s.Log, kProcessIntro);
         }},
        {"4 Next, cbViewXML ticked", Then(To(kProcess), Then(Proceed, TickViewXml)), Next, kPreviewPage,
         [](Driver& d) {
             // rfind with position 0 matches at the very start only, making this a prefix test.
             // The line break is a bare "\n" because Shown joins the preview's lines that way,
             // unlike the saved file.
             EXPECT_EQ(d.State().Preview.rfind("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<contacts>", 0), 0u);
         }},
        {"4 Next, cbViewXML not ticked", Then(To(kProcess), Proceed), Next, kSavePage, {}},
        {"5 Next", Then(Then(To(kProcess), TickViewXml), To(kPreview)), Next, kSavePage, {}},
        {"6 Save, folder browser cancelled", Then(To(kSave), [](Driver& d) { d.AnswerFolder(false); }), Next, kSavePage,
         noFile},
        {"6 Save into a folder without the file", Then(To(kSave), BrowseToScratch), Next, EndPage(kFinished),
         fileWritten},
        {"6 Save, overwrite declined", Then(Then(To(kSave), PutOldFile), Then(BrowseToScratch, Answer(kNo))), Next,
         kSavePage, fileKept},
        {"6 Save, overwrite confirmed", Then(Then(To(kSave), PutOldFile), Then(BrowseToScratch, Answer(kYes))), Next,
         EndPage(kFinished), fileWritten},
        {"1 Previous", To(kTarget), Prev, kWelcomePage, {}},
        {"2 Previous", To(kFolders), Prev, kTargetPage, {}},
        {"3 Previous", To(kPreferences), Prev, kFoldersPage, {}},
        {"4 Previous", To(kProcess), Prev, kPrefsPage, {}},
        {"5 Previous keeps the run", Then(Then(To(kProcess), TickViewXml), To(kPreview)), Prev, kProcessDone,
         [](Driver& d) {
             const Shown s = d.State();
             EXPECT_FALSE(s.ProcessEnabled);
             // Guards the call to back(), which is undefined on an empty log. A failure leaves
             // just this lambda; RunRow carries on.
             ASSERT_FALSE(s.Log.empty());
             EXPECT_EQ(s.Log.back(), "   Click on 'Next'.");
         }},
        {"6 Previous, cbViewXML ticked", Then(Then(To(kProcess), TickViewXml), To(kSave)), Prev, kPreviewPage, {}},
        {"6 Previous, cbViewXML not ticked", To(kSave), Prev, kProcessDone, {}},
        {"0 Cancel", {}, Cancel, EndPage(kCancelled), {}},
        {"3 Cancel", To(kPreferences), Cancel, EndPage(kCancelled), {}},
        {"6 Cancel", To(kSave), Cancel, EndPage(kCancelled), noFile},
        {"7 Close", Then(To(kPreferences), Cancel), Cancel, EndPage(kCancelled, false), nothingOpened},
        {"8 Close, cbShowFolderOnClose ticked", Then(Then(To(kSave), BrowseToScratch), Then(Next, TickShowFolder)),
         Cancel, EndPage(kFinished, false), scratchOpened},
        {"8 Close, cbShowFolderOnClose not ticked", Then(Then(To(kSave), BrowseToScratch), Next), Cancel,
         EndPage(kFinished, false), nothingOpened},
    };
}

// Runs one row on a fresh driver and checks what the window shows after it.
inline void RunRow(Driver& d, const Transition& row) {
    if (row.Setup)
        row.Setup(d);
    row.Event(d);
    const Expected& e = row.Expect;
    // Taken once after the event, so the comparisons below all describe the same moment. They are
    // EXPECT checks, so one run reports every mismatch of the row.
    const Shown s = d.State();
    EXPECT_EQ(s.Page, e.Page);
    EXPECT_EQ(s.Open, e.Open);
    EXPECT_EQ(s.Header, e.Header);
    if (e.Header) {
        EXPECT_EQ(s.Bold, e.Bold);
        EXPECT_EQ(s.Regular, e.Regular);
    }
    EXPECT_EQ(s.PrevVisible, e.PrevVisible);
    EXPECT_EQ(s.NextVisible, e.NextVisible);
    if (!e.Terminal) {
        EXPECT_EQ(s.PrevEnabled, e.PrevEnabled);
        EXPECT_EQ(s.NextEnabled, e.NextEnabled);
        EXPECT_EQ(s.NextCaption, e.NextCaption);
    }
    EXPECT_EQ(s.CancelCaption, e.CancelCaption);
    if (row.Check)
        row.Check(d);
    // No row may end in an error box.
    for (const std::string& box : d.ErrorBoxes())
        ADD_FAILURE() << "error box: " << box;
}

} // namespace kvxtest::flow
