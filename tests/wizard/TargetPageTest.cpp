// The target-file page: the CONTACTS.XML check, the mode switch, the labels and Browse.
#include "WizardHarness.h"

#include <QTest>

namespace wizard::test {
namespace {

TEST(TargetPage, TargetCheckByPath) {
    WizardHarness w;
    const QDir dir(w.Dir());
    for (const char* folder : {"lower", "mixed", "folder/CONTACTS.XML", "long-s"})
        ASSERT_TRUE(dir.mkpath(folder));
    for (const char* file : {"CONTACTS.XML", "lower/contacts.xml", "mixed/Contacts.Xml", "MYCONTACTS.XML",
                             "CONTACTS.XML.BAK", "other.xml"})
        WriteBytes(dir.filePath(file), "x");
    // U+017F upper-cases to S outside ASCII; the check folds ASCII letters only.
    WriteBytes(dir.filePath(QString::fromUtf8("long-s/contact\xC5\xBF.xml")), "x");

    struct Case {
        const char* Path; // relative to the temporary folder; "" is the empty box
        bool Append;
        bool NextEnabled;
    };
    const Case cases[] = {
        {"", true, false},
        {"CONTACTS.XML", true, true},
        {"lower/contacts.xml", true, true},
        {"mixed/Contacts.Xml", true, true},
        {"MYCONTACTS.XML", true, false},
        {"CONTACTS.XML.BAK", true, false},
        {"other.xml", true, false},
        {"folder/CONTACTS.XML", true, false},
        {"folder/CONTACTS.XML/", true, false},
        {"absent/CONTACTS.XML", true, false},
        {"long-s/contact\xC5\xBF.xml", true, false},
        {"", false, true},
        {"absent/CONTACTS.XML", false, true},
        {"other.xml", false, true},
    };
    w.GoTo(Page::Target);
    for (const Case& c : cases) {
        const QString path = *c.Path ? dir.filePath(QString::fromUtf8(c.Path)) : QString();
        SCOPED_TRACE(path.toStdString() + (c.Append ? " (existing file)" : " (new file)"));
        (c.Append ? w.ui().rdAppend : w.ui().rdNew)->click();
        w.ui().edtXMLFile->setText(path);
        EXPECT_EQ(w.ui().btnNext->isEnabled(), c.NextEnabled);
        EXPECT_EQ(w.ui().edtXMLFile->isEnabled(), c.Append);
        EXPECT_EQ(w.ui().btnBrowse->isEnabled(), c.Append);
    }
}

TEST(TargetPage, LabelsSelectAndToggle) {
    WizardHarness w;
    w.GoTo(Page::Target);
    QTest::mouseClick(w.ui().Label13, Qt::LeftButton);
    EXPECT_TRUE(w.ui().rdAppend->isChecked());
    EXPECT_FALSE(w.ui().btnNext->isEnabled());
    QTest::mouseClick(w.ui().Label5, Qt::LeftButton);
    EXPECT_TRUE(w.ui().rdNew->isChecked());
    EXPECT_TRUE(w.ui().btnNext->isEnabled());
    QTest::mouseClick(w.ui().Label6, Qt::LeftButton);
    EXPECT_TRUE(w.ui().rdAppend->isChecked());
}

TEST(TargetPage, PreferenceLabelsToggleTheirBoxes) {
    WizardHarness w;
    w.GoTo(Page::Preferences);
    EXPECT_TRUE(w.ui().cbAddNoEmails->isChecked());
    EXPECT_FALSE(w.ui().cbUseEmail->isChecked());
    QTest::mouseClick(w.ui().Label9, Qt::LeftButton);
    EXPECT_FALSE(w.ui().cbAddNoEmails->isChecked());
    QTest::mouseClick(w.ui().Label9, Qt::LeftButton);
    EXPECT_TRUE(w.ui().cbAddNoEmails->isChecked());
    QTest::mouseClick(w.ui().Label10, Qt::LeftButton);
    EXPECT_TRUE(w.ui().cbUseEmail->isChecked());
}

// The folder preset comes from the file last chosen in the dialog, never from the box,
// and only on the first entry of the folders page.
TEST(TargetPage, BrowseAndTheContactsFolderPreset) {
    WizardHarness w;
    const QDir dir(w.Dir());
    ASSERT_TRUE(dir.mkpath("typed"));
    const QString browsed = dir.filePath("CONTACTS.XML");
    const QString typed = dir.filePath("typed/CONTACTS.XML");
    WriteBytes(browsed, "x");
    WriteBytes(typed, "x");
    w.GoTo(Page::Target);
    w.ui().rdAppend->click();

    w.shell.OpenFileAnswers.push_back(std::nullopt);
    w.ui().btnBrowse->click();
    EXPECT_TRUE(w.ui().edtXMLFile->text().isEmpty());
    EXPECT_FALSE(w.ui().btnNext->isEnabled());

    w.shell.OpenFileAnswers.push_back(browsed);
    w.ui().btnBrowse->click();
    EXPECT_EQ(w.ui().edtXMLFile->text(), browsed);
    EXPECT_TRUE(w.ui().btnNext->isEnabled());
    ASSERT_EQ(w.shell.OpenFileRequests.size(), 2u);
    EXPECT_EQ(w.shell.OpenFileRequests[0].FileName, QString());
    EXPECT_EQ(w.shell.OpenFileRequests[1].FileName, QString());

    w.ui().edtXMLFile->setText(typed);
    EXPECT_TRUE(w.ui().btnNext->isEnabled());
    w.Next();
    EXPECT_EQ(w.form.ContactsFolder(), (w.Dir() + "/").toStdString());

    // Back on the target page: the next dialog starts from the chosen file, a new mode
    // does not reach the preset, and a vanished file disables Next again.
    w.Prev();
    w.shell.OpenFileAnswers.push_back(std::nullopt);
    w.ui().btnBrowse->click();
    EXPECT_EQ(w.shell.OpenFileRequests[2].FileName, browsed);
    ASSERT_TRUE(QFile::remove(typed));
    w.Prev();
    w.Next();
    EXPECT_FALSE(w.ui().btnNext->isEnabled());
    w.ui().rdNew->click();
    w.Next();
    EXPECT_EQ(w.form.ContactsFolder(), (w.Dir() + "/").toStdString());
}

} // namespace
} // namespace wizard::test
