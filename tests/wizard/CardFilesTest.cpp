// The wizard on vCard and CSV files named on its command line: a card file is a store
// with one contact folder, and what it holds is imported and saved like any contacts.
#include "WizardHarness.h"
#include "outlook/files/DataFileOutlook.h"

#include "outlook/files/DataFiles.h"

namespace wizard::test {
namespace {

// Takes the whole wizard from card files on the command line to a saved CONTACTS.XML, and compares
// both the log and the file. RunWizard does the clicking and returns the two results as a
// WizardRun; the tests write their input into a temporary folder and check what comes back. A
// message box during the run counts as a failure, so these tests suit only input that imports
// without complaint.
struct WizardRun {
    std::vector<std::string> Log;
    std::string Saved;
};

// Through every page with the files named on the command line; every question
// answered Yes, the file saved into a fresh folder.
WizardRun RunWizard(const std::vector<std::filesystem::path>& files) {
    ScriptedShell shell;
    outlook::files::DataFileOutlook dataFiles(files, {}, {}, [](std::vector<std::filesystem::path> paths) {
        return outlook::files::MakeDataFileApplication(std::move(paths));
    });
    TForm1 form(shell, dataFiles, QString::fromLatin1(kHomepage));
    form.show();
    while (form.CurrentPage() < Page::Process)
        form.Controls().btnNext->click();
    // The log is copied right after this click, so the run has to be complete when click returns.
    form.Controls().btnProcess->click();
    WizardRun run;
    for (const QString& line : form.LogLines())
        run.Log.push_back(line.toStdString());
    // The folder and its contents are deleted when this object goes out of scope, so the saved
    // file is read into the result before the return.
    QTemporaryDir out;
    shell.FolderAnswers.push_back(out.path());
    while (form.CurrentPage() < Page::Finished) {
        // A Next that leaves the page unchanged would keep this loop going forever, so that case
        // is reported and ends it.
        const Page before = form.CurrentPage();
        form.Controls().btnNext->click();
        if (form.CurrentPage() == before) {
            ADD_FAILURE() << "stuck on page " << before;
            break;
        }
    }
    for (const ShownMessage& m : shell.Messages)
        ADD_FAILURE() << m.Text.toStdString();
    run.Saved = ReadBytes(QDir(out.path()).filePath(QStringLiteral("CONTACTS.XML")));
    return run;
}

TEST(CardFiles, AOneCardVCardAndAOneRowCsvGiveTheExampleFile) {
    QTemporaryDir dir;
    const QString vcf = QDir(dir.path()).filePath(QStringLiteral("Ann.vcf"));
    const QString csv = QDir(dir.path()).filePath(QStringLiteral("Zoe.csv"));
    WriteBytes(vcf, "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\nEMAIL;TYPE=INTERNET:ann.lee\r\n"
                    "ADR;TYPE=HOME:;;12 Mill Road Springfield;;;;\r\nTEL;TYPE=HOME,VOICE:01 23 45 67 89\r\n"
                    "TEL;TYPE=CELL:06 12 34 56 78\r\nEND:VCARD\r\n");
    // The file starts with a UTF-8 byte order mark, which must not become part of the first
    // column's name. The quoted street contains a comma and has to stay one field. There is no
    // full name column: "Zoé O'Hara" in the log comes from the first and last name.
    WriteBytes(csv, "\xEF\xBB\xBF\"First Name\",\"Last Name\",\"Business Street\",\"Business Phone\"\r\n"
                    "\"Zo\xC3\xA9\",\"O'Hara\",\"Smith & Sons, 4 Quay Street\",\"01 98 76 54 32\"\r\n");
    const WizardRun run = RunWizard({vcf.toStdString(), csv.toStdString()});
    // The folder names come from the file names, so Ann.vcf gives \Ann\Contacts. The blank entries
    // are part of the log and count in the comparison.
    EXPECT_EQ(run.Log,
              (std::vector<std::string>{
                  "Folder \\Ann\\Contacts :", " - Adding contact Ann Lee", "--> New : 1, Overwrote : 0", "",
                  "Folder \\Zoe\\Contacts :", " - Adding contact Zo\xC3\xA9 O'Hara", "--> New : 1, Overwrote : 0", "",
                  "", "==> 2 contacts added, 0 overwritten", "", "", "   Click on 'Next'."}));
    EXPECT_EQ(run.Saved, kExampleFile);
}

TEST(CardFiles, FiveThousandCards) {
    QTemporaryDir dir;
    const QString vcf = QDir(dir.path()).filePath(QStringLiteral("many.vcf"));
    std::string cards;
    for (int i = 0; i < 5000; ++i)
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person " + std::to_string(i) + "\r\nEMAIL:p" + std::to_string(i) +
                 "@example.com\r\nEND:VCARD\r\n";
    WriteBytes(vcf, cards);
    const WizardRun run = RunWizard({vcf.toStdString()});
    // Stops the test before the fixed indexes below could run past the end of a short log.
    ASSERT_GE(run.Log.size(), 5005u);
    EXPECT_EQ(run.Log[0], "Folder \\many\\Contacts :");
    // Entry 0 is the folder line, so card i is at entry i + 1 and the last card, 4999, is at 5000.
    EXPECT_EQ(run.Log[5000], " - Adding contact Person 4999");
    EXPECT_EQ(run.Log[5001], "--> New : 5000, Overwrote : 0");
    // Counted from the end: the total is followed by two blank lines and the closing hint, which
    // makes it the fourth from last.
    EXPECT_EQ(run.Log[run.Log.size() - 4], "==> 5000 contacts added, 0 overwritten");
    EXPECT_NE(run.Saved.find("<email name=\"Person 4999\">p4999@example.com</email>"), std::string::npos);
    std::size_t contacts = 0;
    // Moving one character past each match keeps find from returning the same one again. Closing
    // tags are not counted, since "</contact>" does not contain "<contact>".
    for (std::size_t at = 0; (at = run.Saved.find("<contact>", at)) != std::string::npos; ++at)
        ++contacts;
    EXPECT_EQ(contacts, 5000u);
}

} // namespace
} // namespace wizard::test
