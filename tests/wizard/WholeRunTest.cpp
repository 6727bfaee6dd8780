// Whole runs of the wizard through its real windows: the file written, the log, the
// questions asked, and the two failures that keep the wizard on its page.
#include "WizardHarness.h"
#include "ui_ContactExistsDlg.h"
#include "wizard/qt/ContactExistsDlg.h"

#include <QTest>

#include <unistd.h>

namespace wizard::test {
namespace {

std::vector<std::string> Lines(const QStringList& list) {
    std::vector<std::string> lines;
    for (const QString& line : list)
        lines.push_back(line.toStdString());
    return lines;
}

std::vector<std::string> Split(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    return lines;
}

TEST(WholeRun, NewFileModeWritesTheExpectedFile) {
    WizardHarness w;
    w.GoTo(Page::Process);
    w.Proceed();
    EXPECT_EQ(Lines(w.form.LogLines()),
              (std::vector<std::string>{"Folder \\Contacts :", " - Adding contact Ann Lee",
                                        " - Adding contact Zo\xC3\xA9 O'Hara", "--> New : 2, Overwrote : 0", "", "",
                                        "==> 2 contacts added, 0 overwritten", "", "", "   Click on 'Next'."}));
    EXPECT_FALSE(w.ui().btnProcess->isEnabled());

    w.ui().cbViewXML->setChecked(true);
    w.Next();
    ASSERT_EQ(w.form.CurrentPage(), Page::Preview);
    // The preview shows the bytes the save writes, one line per line of the file.
    std::vector<std::string> expectedPreview = Split(kExampleFile);
    for (std::string& line : expectedPreview)
        line = QString::fromLatin1(line).toStdString();
    EXPECT_EQ(Lines(w.ui().mXML->toPlainText().split(QLatin1Char('\n'))), expectedPreview);

    w.Next();
    w.shell.FolderAnswers.push_back(w.Dir());
    w.Next();
    ASSERT_EQ(w.form.CurrentPage(), Page::Finished);
    EXPECT_EQ(w.shell.BrowserTitles, std::vector<QString>{"Contacts file destination folder :"});
    // Nothing preset: the browser starts in the user's home folder.
    EXPECT_EQ(w.shell.BrowserInitialFolders, std::vector<QString>{QDir::homePath()});
    EXPECT_EQ(ReadBytes(w.DirFile("CONTACTS.XML")), kExampleFile);

    w.ui().cbShowFolderOnClose->setChecked(true);
    w.Cancel();
    EXPECT_FALSE(w.form.isVisible());
    EXPECT_EQ(w.shell.OpenedFolders, std::vector<QString>{w.Dir()});
    EXPECT_EQ(w.outlook.CallCount("Application.Disconnect"), 1);
    EXPECT_TRUE(w.shell.Messages.empty());
}

constexpr char kDuplicateStore[] = R"store(
store "Personal Folders"
  folder "Contacts" IPF.Contact
    contact
      FullName "ANN LEE"
      Email1Address "ann@new.example"
    contact
      FullName "Bob Stone"
      Email1Address "bob@new.example"
    contact
      FullName "Cy Twombly"
      Email1Address "cy@new.example"
    contact
      FullName "dee dee"
      Email1Address "dee@new.example"
    contact
      FullName "Eve Park"
      Email1Address "eve@example.com"
)store";

std::string File(const std::vector<std::string>& contacts) {
    std::string bytes = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<contacts>\r\n";
    for (const std::string& c : contacts)
        bytes += "    <contact>\r\n" + c + "    </contact>\r\n";
    return bytes + "</contacts>\r\n";
}

std::string Contact(const std::string& name, const std::string& emailName, const std::string& email) {
    return "        <name>" + name + "</name>\r\n        <email name=\"" + emailName + "\">" + email + "</email>\r\n";
}

TEST(WholeRun, ExistingFileModeAsksAboutDuplicates) {
    WizardHarness w(kDuplicateStore);
    const QString existing = w.DirFile("CONTACTS.XML");
    WriteBytes(existing,
               File({Contact("Ann Lee", "old", "old@example.com"), Contact("Bob Stone", "Bob", "bob@example.com"),
                     Contact("Cy Twombly", "Cy", "cy@example.com"), Contact("Dee Dee", "Dee", "dee@example.com")}));
    w.GoTo(Page::Target);
    QTest::mouseClick(w.ui().Label13, Qt::LeftButton);
    ASSERT_TRUE(w.ui().rdAppend->isChecked());
    w.shell.OpenFileAnswers.push_back(existing);
    w.ui().btnBrowse->click();
    EXPECT_EQ(w.ui().edtXMLFile->text(), existing);
    ASSERT_EQ(w.shell.OpenFileRequests.size(), 1u);
    EXPECT_EQ(w.shell.OpenFileRequests[0].Title, "Locate your CONTACTS.XML");
    EXPECT_EQ(w.shell.OpenFileRequests[0].Filter, "Velmora Contacts File (CONTACTS.XML)");
    w.GoTo(Page::Process);
    EXPECT_EQ(w.form.ContactsFolder(), (w.Dir() + "/").toStdString());

    std::vector<std::string> questions;
    auto dialog = [&questions](QWidget& modal) -> Ui::TfrmContactExistsDlg& {
        auto& ui = dynamic_cast<TfrmContactExistsDlg&>(modal).Controls();
        questions.push_back(ui.lblerrormsg->text().toStdString());
        return ui;
    };
    {
        ModalScript answers({
            [&](QWidget& m) { dialog(m).Button1->click(); },
            [&](QWidget& m) { dialog(m).Button2->click(); },
            [&](QWidget& m) {
                auto& ui = dialog(m);
                ui.cbKeepAnswer->click();
                ui.Button1->click();
            },
        });
        w.Proceed();
        EXPECT_EQ(answers.Done(), 3u);
    }
    EXPECT_EQ(questions,
              (std::vector<std::string>{"The contact ANN LEE already exists.", "The contact Bob Stone already exists.",
                                        "The contact Cy Twombly already exists."}));
    EXPECT_EQ(Lines(w.form.LogLines()),
              (std::vector<std::string>{"Folder \\Personal Folders\\Contacts :", " - Overwritting contact ANN LEE",
                                        " - Overwritting contact Cy Twombly", " - Overwritting contact dee dee",
                                        " - Adding contact Eve Park", "--> New : 1, Overwrote : 3", "", "",
                                        "==> 1 contacts added, 3 overwritten", "", "", "   Click on 'Next'."}));

    w.Next();
    w.shell.FolderAnswers.push_back(w.Dir());
    w.shell.YesNoAnswers.push_back(wizard::ModalResult::Yes);
    w.Next();
    ASSERT_EQ(w.form.CurrentPage(), Page::Finished);
    // The browser starts in the folder of the file chosen on the target page.
    EXPECT_EQ(w.shell.BrowserInitialFolders, std::vector<QString>{w.Dir() + "/"});
    ASSERT_EQ(w.shell.Messages.size(), 1u);
    EXPECT_EQ(w.shell.Messages[0].Text, "This folder already contains a Velmora contacts file. Overwrite it?");
    EXPECT_EQ(w.shell.Messages[0].Caption, "Overwrite the contacts file ?");
    EXPECT_EQ(w.shell.Messages[0].Icon, MsgIcon::Warning);
    EXPECT_EQ(w.shell.Messages[0].Buttons, MsgButtons::YesNo);
    EXPECT_EQ(ReadBytes(existing),
              File({Contact("ANN LEE", "Email", "ann@new.example"), Contact("Bob Stone", "Bob", "bob@example.com"),
                    Contact("Cy Twombly", "Email", "cy@new.example"), Contact("dee dee", "Email", "dee@new.example"),
                    Contact("Eve Park", "Email", "eve@example.com")}));
}

TEST(WholeRun, MalformedExistingFileStaysOnTheProcessPage) {
    WizardHarness w;
    const QString existing = w.DirFile("contacts.xml");
    WriteBytes(existing, "<contacts>\r\n<contact><name>Ann</name>\r\n</contacts>\r\n");
    w.GoTo(Page::Target);
    w.ui().rdAppend->click();
    w.ui().edtXMLFile->setText(existing);
    w.GoTo(Page::Process);
    w.Proceed();
    EXPECT_EQ(w.form.CurrentPage(), Page::Process);
    ASSERT_EQ(w.shell.Messages.size(), 1u);
    EXPECT_EQ(w.shell.Messages[0].Text,
              "Invalid XML Element: Erroneous end of tag, expecting </contact> but </contacts> found");
    EXPECT_EQ(w.shell.Messages[0].Caption, "kvx_importer");
    EXPECT_EQ(w.shell.Messages[0].Icon, MsgIcon::Error);
    EXPECT_TRUE(w.form.LogLines().isEmpty());
    EXPECT_TRUE(w.ui().btnProcess->isEnabled());
    EXPECT_FALSE(w.ui().btnNext->isEnabled());
    EXPECT_EQ(w.ui().lblhdrboldtext->text(), "Generate the contacts list.");
}

// The folder the browser starts from: the preset only while it exists, then the folder
// chosen last, also when the overwrite was declined.
TEST(WholeRun, SaveStepFolderPreset) {
    WizardHarness w;
    const QDir dir(w.Dir());
    ASSERT_TRUE(dir.mkpath("psp/Data"));
    ASSERT_TRUE(dir.mkpath("disk"));
    const QString existing = dir.filePath("psp/Data/CONTACTS.XML");
    WriteBytes(existing, "<contacts/>\r\n");
    WriteBytes(dir.filePath("disk/CONTACTS.XML"), "old");
    w.GoTo(Page::Target);
    w.ui().rdAppend->click();
    w.shell.OpenFileAnswers.push_back(existing);
    w.ui().btnBrowse->click();
    w.GoTo(Page::Save);
    ASSERT_EQ(w.form.ContactsFolder(), dir.filePath("psp/Data/").toStdString());

    // The PSP is unplugged: nothing preselected, and the preset is gone even on cancel.
    ASSERT_TRUE(QDir(dir.filePath("psp")).removeRecursively());
    w.shell.FolderAnswers.push_back(std::nullopt);
    w.Next();
    EXPECT_EQ(w.form.CurrentPage(), Page::Save);
    EXPECT_EQ(w.form.ContactsFolder(), "");

    w.shell.FolderAnswers.push_back(dir.filePath("disk"));
    w.shell.YesNoAnswers.push_back(wizard::ModalResult::No);
    w.Next();
    EXPECT_EQ(w.form.CurrentPage(), Page::Save);
    EXPECT_EQ(ReadBytes(dir.filePath("disk/CONTACTS.XML")), "old");

    w.shell.FolderAnswers.push_back(std::nullopt);
    w.Next();
    EXPECT_EQ(w.shell.BrowserInitialFolders,
              (std::vector<QString>{QDir::homePath(), QDir::homePath(), dir.filePath("disk")}));
    EXPECT_EQ(w.form.ContactsFolder(), dir.filePath("disk").toStdString());
}

// A folder whose contacts file is spelled in other letters keeps one file: the question is
// asked for it, and Yes replaces it under its own name.
TEST(WholeRun, SaveReplacesTheContactsFileWhateverItsLetterCase) {
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite);
        WizardHarness w;
        WriteBytes(w.DirFile("contacts.xml"), "old");
        WriteBytes(w.DirFile("CONTACTS.XML.BAK"), "backup");
        w.GoTo(Page::Save);
        w.shell.FolderAnswers.push_back(w.Dir());
        w.shell.YesNoAnswers.push_back(overwrite ? wizard::ModalResult::Yes : wizard::ModalResult::No);
        w.Next();
        EXPECT_EQ(w.form.CurrentPage(), overwrite ? Page::Finished : Page::Save);
        ASSERT_EQ(w.shell.Messages.size(), 1u);
        EXPECT_EQ(w.shell.Messages[0].Text, "This folder already contains a Velmora contacts file. Overwrite it?");
        EXPECT_EQ(QDir(w.Dir()).entryList(QDir::Files, QDir::Name), (QStringList{"CONTACTS.XML.BAK", "contacts.xml"}));
        EXPECT_EQ(ReadBytes(w.DirFile("contacts.xml")), overwrite ? kExampleFile : "old");
    }
    // With the exact spelling beside another one, the exact one is replaced.
    WizardHarness w;
    WriteBytes(w.DirFile("contacts.xml"), "lower");
    WriteBytes(w.DirFile("CONTACTS.XML"), "upper");
    EXPECT_EQ(ContactsFileIn(w.Dir()), w.DirFile("CONTACTS.XML"));
    QFile::remove(w.DirFile("CONTACTS.XML"));
    EXPECT_EQ(ContactsFileIn(w.Dir()), w.DirFile("contacts.xml"));
    QFile::remove(w.DirFile("contacts.xml"));
    EXPECT_EQ(ContactsFileIn(w.Dir()), w.DirFile("CONTACTS.XML"));
}

// A target that cannot be written: the error box, and the save page as it was.
TEST(WholeRun, FailingSaveStaysOnTheSavePage) {
    struct Case {
        const char* Name;
        std::function<void(const QString& target)> Prepare;
        const char* MessageStart;
    };
    const std::vector<Case> cases = {
        {"a folder in place of the file", [](const QString& t) { ASSERT_TRUE(QDir().mkdir(t)); }, "Cannot open file"},
        // Refused for the superuser too, who could otherwise replace it without a word.
        {"a read-only file",
         [](const QString& t) {
             WriteBytes(t, "old");
             QFile::setPermissions(t, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
         },
         "Cannot open file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WizardHarness w;
        const QString target = w.DirFile("CONTACTS.XML");
        c.Prepare(target);
        w.GoTo(Page::Save);
        w.shell.FolderAnswers.push_back(w.Dir());
        w.shell.YesNoAnswers.push_back(wizard::ModalResult::Yes);
        w.Next();
        EXPECT_EQ(w.form.CurrentPage(), Page::Save);
        EXPECT_EQ(w.ui().btnNext->text(), "Save");
        EXPECT_EQ(w.form.ContactsFolder(), w.Dir().toStdString());
        ASSERT_EQ(w.shell.Messages.size(), 2u); // the overwrite question, then the error
        const ShownMessage& error = w.shell.Messages[1];
        EXPECT_TRUE(error.Text.startsWith(QString::fromLatin1(c.MessageStart) + " \"" + target + "\". "))
            << error.Text.toStdString();
        EXPECT_EQ(error.Caption, "kvx_importer");
        EXPECT_EQ(error.Icon, MsgIcon::Error);
    }
}

} // namespace
} // namespace wizard::test
