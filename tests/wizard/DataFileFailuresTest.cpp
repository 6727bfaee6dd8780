// Outlook data files that cannot be read, as the wizard reports them: which file and why,
// the readable files kept, the picked file asked for again, and the live Outlook's box.
#include "WizardHarness.h"
#include "outlook/files/DataFileOutlook.h"

#include "PstWriter.h"
#include "outlook/files/DataFiles.h"

#include <QRandomGenerator>

namespace wizard::test {
namespace {

constexpr char kGoodStore[] = R"store(
store "Good Folders"
  folder "Friends" IPF.Contact
    contact
      FullName "Ann Lee"
      Email1Address "ann@example.com"
)store";

std::unique_ptr<outlook::OutlookApplication> OpenFiles(std::vector<std::filesystem::path> paths) {
    return outlook::files::MakeDataFileApplication(std::move(paths));
}

// The data files' Outlook as the wizard's program sets it up: the file picker answers
// from picks (counting the questions), and each file's failure is told in shell's box.
outlook::files::DataFileOutlook PickingOutlook(std::filesystem::path folder,
                                               kvxtest::ScriptedAnswers<std::optional<std::filesystem::path>>& picks,
                                               int& asked, ScriptedShell& shell, QWidget*& parent) {
    return outlook::files::DataFileOutlook(
        {}, std::move(folder),
        [&picks, &asked] {
            ++asked;
            return picks.Take("file picker", std::nullopt);
        },
        OpenFiles,
        [&shell, &parent](const std::string& reason) {
            shell.MessageBox(parent, QString::fromStdString(reason), QString::fromLatin1(kApplicationTitle),
                             MsgIcon::Error, MsgButtons::Ok);
        });
}

// The bad files of the table, each with what its reason must say.
struct BadFile {
    const char* Name;
    std::string Path;
    const char* Reason;
};

class DataFiles {
public:
    DataFiles() {
        const QDir dir(temp.path());
        Good = pstwriter::WriteDescription(outlook::fake::ParseOutlookDescription(kGoodStore),
                                           dir.filePath("good.pst").toStdString())
                   .at(0);
        const std::string good = ReadBytes(QString::fromStdString(Good));
        std::string random(4096, '\0');
        QRandomGenerator generator(10);
        for (char& c : random)
            c = static_cast<char>(generator.bounded(256));
        WriteBytes(dir.filePath("empty.pst"), "");
        WriteBytes(dir.filePath("text.pst"), "These are my notes, not an Outlook file.\n");
        WriteBytes(dir.filePath("random.pst"), random);
        WriteBytes(dir.filePath("truncated.pst"), good.substr(0, 600));
        // The right signature and header, the rest of the file gone.
        WriteBytes(dir.filePath("damaged.pst"), std::string("!BDN\0\0\0\0SM", 10));
        dir.mkpath("folder.pst");
        auto path = [&dir](const char* name) { return dir.filePath(name).toStdString(); };
        Bad = {
            {"missing", path("missing.pst"), "does not exist."},
            {"empty", path("empty.pst"), "is not an Outlook data file."},
            {"text", path("text.pst"), "is not an Outlook data file."},
            {"random bytes", path("random.pst"), "is not an Outlook data file."},
            {"truncated", path("truncated.pst"), "is damaged"},
            {"damaged", path("damaged.pst"), "is damaged"},
            {"a folder", path("folder.pst"), "is a folder, not an Outlook data file."},
        };
    }

    QTemporaryDir temp;
    std::string Good;
    std::vector<BadFile> Bad;
};

std::vector<std::string> NodeTexts(TForm1& form) {
    std::vector<std::string> texts;
    for (int i = 0; i < form.FoldersTree().Count(); ++i)
        texts.push_back(form.FoldersTree().Text(form.FoldersTree().NodeAt(i)));
    return texts;
}

void ExpectNamesFileAndReason(const QString& text, const BadFile& bad) {
    EXPECT_TRUE(text.contains("\"" + QString::fromStdString(bad.Path) + "\"")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromLatin1(bad.Reason))) << text.toStdString();
}

TEST(DataFileFailures, ABadFileIsNamedWithItsReasonAndTheGoodOnesStay) {
    DataFiles files;
    for (const BadFile& bad : files.Bad) {
        SCOPED_TRACE(bad.Name);
        ScriptedShell shell;
        outlook::files::DataFileOutlook outlook({bad.Path, files.Good}, {}, {}, OpenFiles);
        TForm1 form(shell, outlook, QString::fromLatin1(kHomepage));
        form.show();
        form.Controls().btnNext->click();
        form.Controls().btnNext->click();
        ASSERT_EQ(form.CurrentPage(), Page::Folders);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(NodeTexts(form), std::vector<std::string>{"Friends"});
        EXPECT_TRUE(form.Controls().btnNext->isEnabled());
        ASSERT_EQ(shell.Messages.size(), 1u);
        EXPECT_EQ(shell.Messages[0].Icon, MsgIcon::Error);
        EXPECT_EQ(shell.Messages[0].Buttons, MsgButtons::Ok);
        ExpectNamesFileAndReason(shell.Messages[0].Text, bad);
        EXPECT_FALSE(shell.Messages[0].Text.contains(QString::fromStdString(files.Good)));

        // The import reads the good store to its end.
        form.Controls().btnNext->click();
        form.Controls().btnNext->click();
        form.Controls().btnProcess->click();
        EXPECT_TRUE(form.LogLines().contains(" - Adding contact Ann Lee"));
        EXPECT_EQ(shell.Messages.size(), 1u);
    }
}

// When no file opens at all the wizard ends as it always did, and the box lists every file
// with its reason below its first line.
TEST(DataFileFailures, NoReadableFileEndsTheWizardWithEveryReason) {
    DataFiles files;
    ScriptedShell shell;
    std::vector<std::filesystem::path> paths;
    for (const BadFile& bad : files.Bad)
        paths.push_back(bad.Path);
    outlook::files::DataFileOutlook outlook(paths, {}, {}, OpenFiles);
    TForm1 form(shell, outlook, QString::fromLatin1(kHomepage));
    form.show();
    form.Controls().btnNext->click();
    form.Controls().btnNext->click();
    ASSERT_EQ(shell.Messages.size(), 1u);
    EXPECT_EQ(shell.Messages[0].Caption, "Error");
    EXPECT_EQ(shell.Messages[0].Icon, MsgIcon::Error);
    const QStringList lines = shell.Messages[0].Text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(files.Bad.size() + 1)) << shell.Messages[0].Text.toStdString();
    EXPECT_EQ(lines[0], "Cannot access the Outlook Contacts Folders.");
    for (std::size_t i = 0; i < files.Bad.size(); ++i) {
        SCOPED_TRACE(files.Bad[i].Name);
        ExpectNamesFileAndReason(lines[static_cast<qsizetype>(i + 1)], files.Bad[i]);
    }
    EXPECT_FALSE(form.isVisible());
}

// No file given and none in the default folder: the user picks one; a file that cannot be
// read is explained and the dialog opens again, until a good one fills the tree.
TEST(DataFileFailures, APickedBadFileIsExplainedAndTheDialogOpensAgain) {
    DataFiles files;
    ScriptedShell shell;
    kvxtest::ScriptedAnswers<std::optional<std::filesystem::path>> picks;
    picks.assign({files.Bad[2].Path, files.Bad[5].Path, files.Good});
    int asked = 0;
    QWidget* parent = nullptr;
    outlook::files::DataFileOutlook outlook =
        PickingOutlook(files.temp.filePath("no such folder").toStdString(), picks, asked, shell, parent);
    TForm1 form(shell, outlook, QString::fromLatin1(kHomepage));
    parent = &form;
    form.show();
    form.Controls().btnNext->click();
    form.Controls().btnNext->click();
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(NodeTexts(form), std::vector<std::string>{"Friends"});
    ASSERT_EQ(shell.Messages.size(), 2u);
    ExpectNamesFileAndReason(shell.Messages[0].Text, files.Bad[2]);
    ExpectNamesFileAndReason(shell.Messages[1].Text, files.Bad[5]);
    // Those were told already; the tree's own report has nothing to add.
    EXPECT_TRUE(outlook.OpenFailures().empty());

    // Cancel after a bad pick is the old failure, with nothing more to list.
    ScriptedShell shell2;
    kvxtest::ScriptedAnswers<std::optional<std::filesystem::path>> picks2;
    picks2.assign({files.Bad[0].Path, std::nullopt});
    int asked2 = 0;
    QWidget* noParent = nullptr;
    outlook::files::DataFileOutlook cancelled = PickingOutlook({}, picks2, asked2, shell2, noParent);
    TForm1 form2(shell2, cancelled, QString::fromLatin1(kHomepage));
    form2.show();
    form2.Controls().btnNext->click();
    form2.Controls().btnNext->click();
    ASSERT_EQ(shell2.Messages.size(), 2u);
    ExpectNamesFileAndReason(shell2.Messages[0].Text, files.Bad[0]);
    EXPECT_EQ(shell2.Messages[1].Text, "Cannot access the Outlook Contacts Folders.");
    EXPECT_EQ(shell2.Messages[1].Caption, "Error");
    EXPECT_FALSE(form2.isVisible());
}

// What was left out of a file that did open: one box after the tree is filled, and one
// after the run for what the run found; the live Outlook's failure box is unchanged.
class WarningOutlook : public outlook::fake::FakeOutlook {
public:
    using FakeOutlook::FakeOutlook;
    std::vector<std::string> TakeWarnings() override {
        std::vector<std::string> taken;
        taken.swap(Pending);
        return taken;
    }
    std::vector<std::string> Pending;
};

TEST(DataFileFailures, WarningsAreShownAfterTheTreeAndAfterTheRun) {
    WarningOutlook outlook(outlook::fake::ParseOutlookDescription(kExampleStore));
    outlook.Pending = {"3 items of \"a.pst\" could not be read and were left out.", "A folder of \"b.pst\" is lost."};
    ScriptedShell shell;
    TForm1 form(shell, outlook, QString::fromLatin1(kHomepage));
    form.show();
    form.Controls().btnNext->click();
    form.Controls().btnNext->click();
    ASSERT_EQ(shell.Messages.size(), 1u);
    EXPECT_EQ(shell.Messages[0].Text, "3 items of \"a.pst\" could not be read and were left out.\n"
                                      "A folder of \"b.pst\" is lost.");
    EXPECT_EQ(shell.Messages[0].Icon, MsgIcon::Warning);
    EXPECT_EQ(form.FoldersTree().Count(), 1);

    form.Controls().btnNext->click();
    form.Controls().btnNext->click();
    form.Controls().btnProcess->click();
    EXPECT_EQ(shell.Messages.size(), 1u); // nothing new arrived
    form.Controls().btnPrev->click();
    form.Controls().btnNext->click();
    outlook.Pending = {"1 item of \"a.pst\" could not be read and was left out."};
    form.Controls().btnProcess->click();
    ASSERT_EQ(shell.Messages.size(), 2u);
    EXPECT_EQ(shell.Messages[1].Text, "1 item of \"a.pst\" could not be read and was left out.");

    // The live Outlook reports no files: its failure box is the one line.
    WizardHarness w;
    w.outlook.FailCall("Application.Connect", outlook::fake::FakeOutlook::kAlways);
    w.GoTo(Page::Folders);
    ASSERT_EQ(w.shell.Messages.size(), 1u);
    EXPECT_EQ(w.shell.Messages[0].Text, "Cannot access the Outlook Contacts Folders.");
    EXPECT_FALSE(w.form.isVisible());
}

} // namespace
} // namespace wizard::test
