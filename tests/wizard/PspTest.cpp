// A connected PSP: its contacts file offered on the target page, its Data folder where
// the save's folder browser starts.
#include "WizardHarness.h"

#include "wizard/qt/TextCodec.h"

namespace wizard::test {
namespace {

// Builds one search result for the table below; passing {} for contacts makes a Data folder that
// holds no contacts file.
psp::VelmoraDataFolder Found(const std::string& path, std::optional<std::string> contacts) {
    psp::VelmoraDataFolder folder;
    folder.Path = path;
    folder.ContactsFile = std::move(contacts);
    return folder;
}

// PspPlacesOf picks its two answers separately: the data folder is that of the first entry, the
// contacts file that of the first entry which has one. In the last case the folder therefore comes
// from /media/a and the file from /media/b, while /media/c is passed over. With nothing found both
// stay empty.
TEST(Psp, PlacesOfTheFoldersFound) {
    struct Case {
        const char* Name;
        std::vector<psp::VelmoraDataFolder> Found;
        std::string DataFolder;
        std::string ContactsFile;
    };
    const Case cases[] = {
        {"none", {}, {}, {}},
        {"one without a contacts file",
         {Found("/media/a/PSP/GAME/__SCE__Velmora/Data", {})},
         "/media/a/PSP/GAME/__SCE__Velmora/Data",
         {}},
        {"the first contacts file of several",
         {Found("/media/a/psp/game/__sce__velmora/data", {}),
          Found("/media/b/PSP/GAME303/Velmora/Data", "/media/b/PSP/GAME303/Velmora/Data/contacts.xml"),
          Found("/media/c/PSP/GAME/__SCE__Velmora/Data", "/media/c/PSP/GAME/__SCE__Velmora/Data/CONTACTS.XML")},
         "/media/a/psp/game/__sce__velmora/data",
         "/media/b/PSP/GAME303/Velmora/Data/contacts.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const PspPlaces places = PspPlacesOf(c.Found);
        EXPECT_EQ(places.DataFolder, c.DataFolder);
        EXPECT_EQ(places.ContactsFile, c.ContactsFile);
    }
}

TEST(Psp, ItsContactsFileFillsAnEmptyBoxAndItsDataFolderStartsTheBrowser) {
    QTemporaryDir stick;
    const QString data = QDir(stick.path()).filePath("PSP/GAME/__SCE__Velmora/Data");
    ASSERT_TRUE(QDir().mkpath(data));
    const QString contacts = QDir(data).filePath("contacts.xml");
    WriteBytes(contacts, kExampleFile);
    int asked = 0;
    // The callback stands in for the search for a PSP and counts how often the wizard asks. It
    // captures by reference, so asked, data and contacts are declared before the harness and
    // outlive it.
    WizardHarness w(kExampleStore, [&] {
        ++asked;
        return PspPlaces{ToPath(data), ToPath(contacts)};
    });

    w.GoTo(Page::Target);
    // New-file mode wants no file: nothing is offered.
    EXPECT_TRUE(w.ui().edtXMLFile->text().isEmpty());
    w.ui().rdAppend->click();
    EXPECT_EQ(w.ui().edtXMLFile->text(), contacts);
    EXPECT_TRUE(w.ui().btnNext->isEnabled());

    // What the user typed is theirs: switching modes does not bring the offer back.
    const QString typed = w.DirFile("CONTACTS.XML");
    // The typed path names a real file, different from the one on the stick, so the check after
    // switching modes can tell the two apart.
    WriteBytes(typed, kExampleFile);
    w.ui().edtXMLFile->setText(typed);
    w.ui().rdNew->click();
    w.ui().rdAppend->click();
    EXPECT_EQ(w.ui().edtXMLFile->text(), typed);

    // In new-file mode the save has no folder preset: the browser starts on the PSP.
    w.ui().rdNew->click();
    w.GoTo(Page::Save);
    const QString out = w.DirFile("out");
    ASSERT_TRUE(QDir().mkpath(out));
    // The answer has to be queued before Next, because the folder browser takes it during that
    // click.
    w.shell.FolderAnswers.push_back(out);
    w.Next();
    ASSERT_EQ(w.form.CurrentPage(), Page::Finished);
    // Comparing the whole list also shows that the browser opened exactly once.
    EXPECT_EQ(w.shell.BrowserInitialFolders, std::vector<QString>{data});
    EXPECT_GT(asked, 0);
}

TEST(Psp, WithoutAPspTheBoxStaysEmptyAndTheBrowserStartsAtHome) {
    WizardHarness w(kExampleStore, [] { return PspPlaces{}; });
    w.GoTo(Page::Target);
    w.ui().rdAppend->click();
    EXPECT_TRUE(w.ui().edtXMLFile->text().isEmpty());
    EXPECT_FALSE(w.ui().btnNext->isEnabled());
    // Append mode with an empty box keeps Next disabled, so the walk to the save page needs
    // new-file mode again.
    w.ui().rdNew->click();
    w.GoTo(Page::Save);
    w.shell.FolderAnswers.push_back(w.Dir());
    w.Next();
    EXPECT_EQ(w.shell.BrowserInitialFolders, std::vector<QString>{QDir::homePath()});
}

} // namespace
} // namespace wizard::test
