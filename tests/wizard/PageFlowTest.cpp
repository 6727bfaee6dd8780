// The page flow: every transition of the wizard as one table, from a fresh window each.
#include "WizardHarness.h"

#include <QTest>

#include <optional>

namespace wizard::test {
namespace {

using Step = std::function<void(WizardHarness&)>;

struct Expected {
    int Page;
    bool Open = true; // the main window is still open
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
    Step Check; // further checks of the row, may be empty
};

Step To(int page) {
    return [page](WizardHarness& w) { w.GoTo(page); };
}
Step Then(Step a, Step b) {
    return [a, b](WizardHarness& w) {
        a(w);
        b(w);
    };
}
const Step Next = [](WizardHarness& w) { w.Next(); };
const Step Prev = [](WizardHarness& w) { w.Prev(); };
const Step Cancel = [](WizardHarness& w) { w.Cancel(); };
const Step TickViewXml = [](WizardHarness& w) { w.ui().cbViewXML->setChecked(true); };
const Step TickShowFolder = [](WizardHarness& w) { w.ui().cbShowFolderOnClose->setChecked(true); };
const Step BrowseToTemp = [](WizardHarness& w) { w.shell.FolderAnswers.push_back(w.Dir()); };
const Step PutOldFile = [](WizardHarness& w) { WriteBytes(w.DirFile("CONTACTS.XML"), "old"); };
Step Answer(int yesNo) {
    return [yesNo](WizardHarness& w) { w.shell.YesNoAnswers.push_back(yesNo); };
}
Step Key(Qt::Key key) {
    return [key](WizardHarness& w) { QTest::keyClick(&w.form, key); };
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

std::vector<std::string> Lines(const QStringList& list) {
    std::vector<std::string> lines;
    for (const QString& line : list)
        lines.push_back(line.toStdString());
    return lines;
}

const std::vector<std::string> kProcessIntro = {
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

std::vector<Transition> Transitions() {
    auto fileWritten = [](WizardHarness& w) {
        EXPECT_EQ(ReadBytes(w.DirFile("CONTACTS.XML")), kExampleFile);
        EXPECT_EQ(w.form.ContactsFolder(), w.Dir().toStdString());
    };
    auto fileKept = [](WizardHarness& w) { EXPECT_EQ(ReadBytes(w.DirFile("CONTACTS.XML")), "old"); };
    auto nothingOpened = [](WizardHarness& w) { EXPECT_TRUE(w.shell.OpenedFolders.empty()); };
    Expected targetExistingMode = kTarget;
    targetExistingMode.NextEnabled = false;
    Expected foldersNoneTicked = kFolders;
    foldersNoneTicked.NextEnabled = false;

    return {
        {"0 Next", {}, Next, kTarget, {}},
        {"1 Next in new-file mode", To(1), Next, kFolders, {}},
        {"1 Next in existing-file mode without a file",
         Then(To(1), [](auto& w) { w.ui().rdAppend->click(); }),
         Next,
         targetExistingMode,
         {}},
        {"2 Next", To(2), Next, kPrefs, {}},
        {"2 Next with every folder unticked",
         Then(To(2), [](auto& w) { w.ui().btnUncheckAll->click(); }),
         Next,
         foldersNoneTicked,
         {}},
        {"3 Next", To(3), Next, kProcessFresh,
         [](WizardHarness& w) {
             EXPECT_TRUE(w.ui().btnProcess->isEnabled());
             EXPECT_EQ(Lines(w.form.LogLines()), kProcessIntro);
         }},
        {"4 Next, cbViewXML ticked", Then(To(4), Then([](auto& w) { w.Proceed(); }, TickViewXml)), Next, kPreview,
         [](WizardHarness& w) {
             EXPECT_TRUE(
                 w.ui().mXML->toPlainText().startsWith("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<contacts>"));
         }},
        {"4 Next, cbViewXML not ticked", Then(To(4), [](auto& w) { w.Proceed(); }), Next, kSave, {}},
        {"5 Next", Then(Then(To(4), TickViewXml), To(5)), Next, kSave, {}},
        {"6 Save, folder browser cancelled",
         Then(To(6), [](auto& w) { w.shell.FolderAnswers.push_back(std::nullopt); }), Next, kSave,
         [](WizardHarness& w) { EXPECT_FALSE(QFile::exists(w.DirFile("CONTACTS.XML"))); }},
        {"6 Save into a folder without the file", Then(To(6), BrowseToTemp), Next, kEnd(pgFinished), fileWritten},
        {"6 Save, overwrite declined", Then(Then(To(6), PutOldFile), Then(BrowseToTemp, Answer(wizard::mrNo))), Next,
         kSave, fileKept},
        {"6 Save, overwrite confirmed", Then(Then(To(6), PutOldFile), Then(BrowseToTemp, Answer(wizard::mrYes))), Next,
         kEnd(pgFinished), fileWritten},
        {"1 Previous", To(1), Prev, kWelcome, {}},
        {"2 Previous", To(2), Prev, kTarget, {}},
        {"3 Previous", To(3), Prev, kFolders, {}},
        {"4 Previous", To(4), Prev, kPrefs, {}},
        {"5 Previous keeps the run", Then(Then(To(4), TickViewXml), To(5)), Prev, kProcessDone,
         [](WizardHarness& w) {
             EXPECT_FALSE(w.ui().btnProcess->isEnabled());
             EXPECT_EQ(w.form.LogLines().back().toStdString(), "   Click on 'Next'.");
         }},
        {"6 Previous, cbViewXML ticked", Then(Then(To(4), TickViewXml), To(6)), Prev, kPreview, {}},
        {"6 Previous, cbViewXML not ticked", To(6), Prev, kProcessDone, {}},
        {"0 Cancel", {}, Cancel, kEnd(pgCancelled), {}},
        {"3 Cancel", To(3), Cancel, kEnd(pgCancelled), {}},
        {"6 Cancel", To(6), Cancel, kEnd(pgCancelled),
         [](WizardHarness& w) { EXPECT_FALSE(QFile::exists(w.DirFile("CONTACTS.XML"))); }},
        {"7 Close", Then(To(3), Cancel), Cancel, kEnd(pgCancelled, false), nothingOpened},
        {"8 Close, cbShowFolderOnClose ticked", Then(Then(To(6), BrowseToTemp), Then(Next, TickShowFolder)), Cancel,
         kEnd(pgFinished, false),
         [](WizardHarness& w) { EXPECT_EQ(w.shell.OpenedFolders, std::vector<QString>{w.Dir()}); }},
        {"8 Close, cbShowFolderOnClose not ticked", Then(Then(To(6), BrowseToTemp), Next), Cancel,
         kEnd(pgFinished, false), nothingOpened},
        {"8 title-bar close, cbShowFolderOnClose ticked", Then(Then(To(6), BrowseToTemp), Then(Next, TickShowFolder)),
         [](auto& w) { w.form.close(); }, kEnd(pgFinished, false), nothingOpened},
        {"8 Esc, cbShowFolderOnClose ticked", Then(Then(To(6), BrowseToTemp), Then(Next, TickShowFolder)),
         Key(Qt::Key_Escape), kEnd(pgFinished, false),
         [](WizardHarness& w) { EXPECT_EQ(w.shell.OpenedFolders, std::vector<QString>{w.Dir()}); }},
        {"3 Esc", To(3), Key(Qt::Key_Escape), kEnd(pgCancelled), {}},
        {"0 Enter", {}, Key(Qt::Key_Return), kTarget, {}},
        {"7 Enter", Cancel, Key(Qt::Key_Return), kEnd(pgCancelled), {}},
    };
}

TEST(PageFlow, TransitionTable) {
    for (const Transition& row : Transitions()) {
        SCOPED_TRACE(row.Name);
        WizardHarness w;
        if (row.Setup)
            row.Setup(w);
        row.Event(w);
        const Expected& e = row.Expect;
        Ui::TForm1& ui = w.ui();
        EXPECT_EQ(w.form.CurrentPage(), e.Page);
        EXPECT_EQ(w.form.isVisible(), e.Open);
        EXPECT_EQ(ui.pnlHeader->isVisibleTo(&w.form), e.Header);
        EXPECT_EQ(ui.Shape1->isVisibleTo(&w.form), e.Header);
        if (e.Header) {
            EXPECT_EQ(ui.lblhdrboldtext->text().toStdString(), e.Bold);
            EXPECT_EQ(ui.lblhdrtext->text().toStdString(), e.Regular);
        }
        EXPECT_EQ(ui.btnPrev->isVisibleTo(&w.form), e.PrevVisible);
        EXPECT_EQ(ui.btnNext->isVisibleTo(&w.form), e.NextVisible);
        if (!e.Terminal) {
            EXPECT_EQ(ui.btnPrev->isEnabled(), e.PrevEnabled);
            EXPECT_EQ(ui.btnNext->isEnabled(), e.NextEnabled);
            EXPECT_EQ(ui.btnNext->text().toStdString(), e.NextCaption);
        }
        EXPECT_EQ(ui.btnCancel->text().toStdString(), e.CancelCaption);
        if (row.Check)
            row.Check(w);
        // No row may end in an error box.
        for (const ShownMessage& m : w.shell.Messages)
            EXPECT_NE(m.Icon, MsgIcon::Error) << m.Text.toStdString();
    }
}

// The preview toggle changes the road both ways, and the page area follows the header.
TEST(PageFlow, ViewXmlBothWaysAndPageArea) {
    WizardHarness w;
    EXPECT_EQ(w.ui().PageControl1->geometry(), QRect(0, 8, 427, 304));
    w.GoTo(4);
    EXPECT_EQ(w.ui().PageControl1->geometry(), QRect(0, 57, 427, 255));
    w.Proceed();
    w.Next();
    EXPECT_EQ(w.form.CurrentPage(), pgSave);
    w.Prev();
    EXPECT_EQ(w.form.CurrentPage(), pgProcess);
    w.ui().cbViewXML->setChecked(true);
    w.Next();
    EXPECT_EQ(w.form.CurrentPage(), pgPreview);
    w.Next();
    w.Prev();
    EXPECT_EQ(w.form.CurrentPage(), pgPreview);
    // Back to the preferences page and forward again asks for a new run.
    w.Prev();
    w.Prev();
    w.Next();
    EXPECT_EQ(w.form.CurrentPage(), pgProcess);
    EXPECT_FALSE(w.ui().btnNext->isEnabled());
    EXPECT_TRUE(w.ui().btnProcess->isEnabled());
    EXPECT_EQ(Lines(w.form.LogLines()), kProcessIntro);
}

} // namespace
} // namespace wizard::test
