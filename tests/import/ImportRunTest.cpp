#include "import/ImportRun.h"

#include "TestSupport.h"
#include "fake/FakeOutlook.h"

#include "ImportAll.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace importer {
namespace {

using Lines = std::vector<std::string>;
using outlook::fake::FakeOutlook;

// A CONTACTS.XML in a folder of its own, removed with the test.
class TempFile {
public:
    explicit TempFile(const std::string& bytes) { std::ofstream(Path(), std::ios::binary) << bytes; }
    std::string Path() const { return folder_.File("CONTACTS.XML"); }

private:
    kvxtest::TempFolder folder_;
};

class ImportRunTest : public ::testing::Test {
protected:
    // Builds the in-memory Outlook and lists its contact folders, all of them chosen as
    // the folders page ticks them.
    void Load(std::string_view description) {
        outlook_ = std::make_unique<FakeOutlook>(outlook::fake::ParseOutlookDescription(description));
        outlook_->Connect();
        session_ = outlook_->Session();
        folders_ = kvxtest::AllContactFolders(*session_);
        outlook_->ClearLog();
    }

    // One run over the folders chosen now, as Proceed starts it.
    ImportOutcome Run() {
        sink_.Lines.clear();
        request_.Folders = folders_;
        return ImportContacts(document_, session_.get(), request_, sink_);
    }

    std::vector<std::string> RootNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < document_.Root().ChildCount(); ++i)
            names.push_back(document_.Root().ChildAt(i)->FindChild("name")->Value());
        return names;
    }

    contacts::XmlDocument document_;
    std::vector<outlook::FolderIds> folders_;
    ImportRequest request_;
    ScriptedSink sink_;
    std::unique_ptr<FakeOutlook> outlook_;
    std::shared_ptr<outlook::NameSpace> session_;
};

void ExpectOutcome(const ImportOutcome& outcome, ImportResult result, int added, int overwritten) {
    EXPECT_EQ(outcome.Result, result);
    EXPECT_EQ(outcome.Added, added);
    EXPECT_EQ(outcome.Overwritten, overwritten);
}

TEST(ImportTexts, IntroductionAndEndings) {
    EXPECT_EQ(IntroductionLines(),
              (Lines{"", "!!IMPORTANT!!",
                     " If a dialog box appears about a program trying to access your email addresses, tick "
                     "the box next to 'Allow' and select a long time like 10 min then click 'Yes'. If the "
                     "import process looks like he has stopped, restore Outlook to see the alert.",
                     "", " Only the contacts having a FullName will be imported.", "", " Click on 'Proceed'."}));
    struct Row {
        ImportOutcome Outcome;
        Lines Expected;
    };
    const Row rows[] = {
        {{ImportResult::Done, 3, 1}, {"", "==> 3 contacts added, 1 overwritten", "", "", "   Click on 'Next'."}},
        {{ImportResult::Done, 0, 12}, {"", "==> 0 contacts added, 12 overwritten", "", "", "   Click on 'Next'."}},
        {{ImportResult::Cancelled, 1, 0},
         {"The import process was cancelled by the user.", "Click on 'Previous' to make changes or 'Cancel' to quit."}},
        {{ImportResult::NothingImported, 0, 0},
         {"No contacts were imported. You can click on 'Previous' to make changes."}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(EndingLines(row.Outcome), row.Expected);
    EXPECT_STREQ(kNothingToImportText,
                 "There was no contacts to import.\rYou can click on 'Previous' to changes the options.");
    EXPECT_STREQ(kNothingToImportCaption, "Import");
}

TEST_F(ImportRunTest, ThreeAddedAndOneOverwrittenGiveTheTwelveLineLog) {
    Load(R"(store "Personal Folders"
  folder "Contacts" IPF.Contact
    contact
      FullName "Ann Lee"
      Email1Address "ann@x"
    item IPM.DistList
      Subject "Friends"
    contact
      FullName "Bob"
      Email2Address "bob@x"
    contact
      FullName "   "
      Email1Address "ghost@x"
    contact
      FullName "ANN lee"
      Email1Address "ann2@x"
      HomeTelephoneNumber "555"
    contact
      FullName "Cy \u00C9"
      Email3Address "cy@x"
)");
    sink_.Script({{Yes, false}});
    ExpectOutcome(Run(), ImportResult::Done, 3, 1);

    EXPECT_EQ(sink_.Lines, (Lines{"Folder \\Personal Folders\\Contacts :", " - Adding contact Ann Lee",
                                  " - Adding contact Bob", " - Overwritting contact ANN lee",
                                  " - Adding contact Cy \xC9", "--> New : 3, Overwrote : 1", ""}));
    EXPECT_EQ(sink_.Asked, Lines{"The contact ANN lee already exists."});

    // The first element was refilled in place with the later contact's data.
    EXPECT_EQ(document_.Root().Name(), "contacts");
    EXPECT_EQ(RootNames(), (Lines{"ANN lee", "Bob", "Cy \xC9"}));
    const auto first = Children(*document_.Root().ChildAt(0));
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[1].Value, "ann2@x");
    EXPECT_EQ(first[1].Attribute("name"), "Email");
    EXPECT_EQ(first[2].Name, "phone");
    EXPECT_EQ(first[2].Attribute("name"), "Home");
}

TEST_F(ImportRunTest, NothingImportedShowsTheBoxAndSkipsFoldersNotFound) {
    Load(R"(store "Personal Folders"
  folder "Contacts" IPF.Contact
    contact
      FullName "Ann"
      Email1Address "ann@x"
    folder "Sub" IPF.Contact
)");
    ASSERT_EQ(folders_.size(), 2u);
    folders_.erase(folders_.begin()); // its child still counts
    folders_.push_back({u"nope", u"nope", u"\\Gone"});

    ExpectOutcome(Run(), ImportResult::NothingImported, 0, 0);
    EXPECT_EQ(sink_.Lines, (Lines{"Folder \\Personal Folders\\Contacts\\Sub :", "--> New : 0, Overwrote : 0", ""}));
    EXPECT_TRUE(outlook_->PropertyReads().empty());
    EXPECT_EQ(outlook_->CallCount("NameSpace.GetFolderFromID"), 2);
}

TEST_F(ImportRunTest, CancelInTheFirstOfTwoFoldersStopsTheRun) {
    Load(R"(store "Personal Folders"
  folder "Contacts" IPF.Contact
    contact
      FullName "Ann"
      Email1Address "ann@x"
    contact
      FullName "ann"
      Email1Address "ann@y"
    contact
      FullName "Bob"
      Email1Address "bob@x"
  folder "Friends" IPF.Contact
    contact
      FullName "Cy"
      Email1Address "cy@x"
)");
    sink_.Script({{Cancel, true}});
    ExpectOutcome(Run(), ImportResult::Cancelled, 1, 0);

    EXPECT_EQ(sink_.Lines, (Lines{"Folder \\Personal Folders\\Contacts :", " - Adding contact Ann",
                                  "--> New : 1, Overwrote : 0", ""}));
    EXPECT_EQ(RootNames(), Lines{"Ann"});
    // The next item is still fetched after the cancel, but never read; no further folder.
    EXPECT_EQ(outlook_->CallCount("Items.GetNext"), 2);
    EXPECT_EQ(outlook_->CallCount("NameSpace.GetFolderFromID"), 1);
    for (const auto& read : outlook_->PropertyReads())
        EXPECT_TRUE(read.FullName == u"Ann" || read.FullName == u"ann");
}

const char kStoredFile[] = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
                           "<contacts>\r\n"
                           "    <contact>\r\n"
                           "        <name>Ann</name>\r\n"
                           "        <email name=\"Ann\">ann@old</email>\r\n"
                           "        <phone name=\"Home\">111</phone>\r\n"
                           "    </contact>\r\n"
                           "    <group>\r\n"
                           "        <name>bob</name>\r\n"
                           "        <name_olfieldname>FileAs</name_olfieldname>\r\n"
                           "    </group>\r\n"
                           "</contacts>\r\n";

TEST_F(ImportRunTest, ARunThatOnlyOverwritesIsASuccess) {
    TempFile file(kStoredFile);
    request_.AppendFile = file.Path();
    Load(R"(store "Personal Folders"
  folder "Contacts" IPF.Contact
    contact
      FullName "ANN"
      Email1Address "ann@new"
    contact
      FullName "Robert"
      FileAs "BOB"
      Email1Address "bob@x"
    contact
      FullName "robert"
      FileAs "Bob"
      Email1Address "bob@y"
)");
    sink_.Script({{Yes, true}});
    ExpectOutcome(Run(), ImportResult::Done, 0, 3);

    // Once overwritten, the FileAs candidate is matched by its new FullName; the answer
    // given for all settles the later duplicates.
    EXPECT_EQ(sink_.Lines, (Lines{"Folder \\Personal Folders\\Contacts :", " - Overwritting contact ANN",
                                  " - Overwritting contact Robert", " - Overwritting contact robert",
                                  "--> New : 0, Overwrote : 3", ""}));
    EXPECT_EQ(sink_.Asked, Lines{"The contact ANN already exists."});
    EXPECT_EQ(RootNames(), (Lines{"ANN", "robert"}));
    // Refilled in place: any element name is a candidate and keeps its name.
    EXPECT_EQ(document_.Root().ChildAt(1)->Name(), "group");
    EXPECT_EQ(document_.Root().ChildAt(1)->FindChild("name_olfieldname"), nullptr);

    // A new run forgets the remembered answer and asks about every duplicate again.
    sink_.Script({{No, false}, {No, false}, {No, false}});
    ExpectOutcome(Run(), ImportResult::NothingImported, 0, 0);
    EXPECT_EQ(sink_.Asked.size(), 4u);
    EXPECT_EQ(RootNames(), (Lines{"Ann", "bob"}));
}

TEST_F(ImportRunTest, SecondProceedAfterACancelReloadsTheFile) {
    TempFile file(kStoredFile);
    request_.AppendFile = file.Path();
    Load(R"(store "Personal Folders"
  folder "Contacts" IPF.Contact
    contact
      FullName "ann"
      Email1Address "ann@new"
    contact
      FullName "Zed"
      FileAs "bob"
      Email1Address "zed@x"
)");
    sink_.Script({{Yes, false}, {Cancel, false}});
    ASSERT_EQ(Run().Result, ImportResult::Cancelled);
    EXPECT_EQ(Children(*document_.Root().ChildAt(0))[1].Value, "ann@new");

    sink_.Script({{No, false}, {No, false}});
    ExpectOutcome(Run(), ImportResult::NothingImported, 0, 0);
    EXPECT_EQ(sink_.Asked, (Lines{"The contact ann already exists.", "The contact Zed already exists.",
                                  "The contact ann already exists.", "The contact Zed already exists."}));
    EXPECT_EQ(sink_.Lines, (Lines{"Folder \\Personal Folders\\Contacts :", "--> New : 0, Overwrote : 0", ""}));
    contacts::XmlDocument stored;
    stored.ReadDocumentFile(file.Path());
    EXPECT_EQ(document_.WriteDocumentToString(), stored.WriteDocumentToString());
}

TEST_F(ImportRunTest, AFailureEndsTheRunWhereItHappened) {
    Load(R"(store "Personal Folders"
  folder "Contacts" IPF.Contact
    contact
      FullName "Ann"
      Email1Address "ann@x"
    contact
      FullName "Bob"
      Email1Address "bob@x"
    contact
      FullName "Cy"
      Email1Address "cy@x"
)");
    const std::int32_t code = outlook::hresult::MAPI_E_NOT_FOUND_;
    outlook_->FailCall("ContactItem.Email1DisplayName", 2, code);
    try {
        Run();
        FAIL() << "the failure did not reach the caller";
    } catch (const outlook::OutlookError& e) {
        EXPECT_EQ(e.ResultCode(), code);
    }
    EXPECT_EQ(sink_.Lines,
              (Lines{"Folder \\Personal Folders\\Contacts :", " - Adding contact Ann", " - Adding contact Bob"}));
    // Bob's e-mail child was appended before its name was worked out.
    ASSERT_EQ(RootNames(), (Lines{"Ann", "Bob"}));
    const auto bob = Children(*document_.Root().ChildAt(1));
    ASSERT_EQ(bob.size(), 2u);
    EXPECT_TRUE(bob[1].Attributes.empty());
    for (const auto& read : outlook_->PropertyReads())
        EXPECT_NE(read.FullName, u"Cy");
}

TEST_F(ImportRunTest, AnUnreadableFileEndsTheRunWithAnEmptyLog) {
    request_.AppendFile = (std::filesystem::temp_directory_path() / "kvx_import_missing" / "CONTACTS.XML").string();
    Load(R"(store "Personal Folders"
  folder "Contacts" IPF.Contact
)");
    EXPECT_THROW(Run(), contacts::FileOpenError);
    EXPECT_TRUE(sink_.Lines.empty());
    EXPECT_EQ(outlook_->CallCount("NameSpace.GetFolderFromID"), 0);
}

class AdmissionTest : public ImportRunTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AdmissionTest, NeedsAFullNameAndAnAddressUnlessContactsWithoutAreWanted) {
    const bool noEmails = GetParam();
    request_.AddNoEmails = noEmails;
    Load(R"(store "Personal Folders"
  folder "Contacts" IPF.Contact
    contact
      FullName "Nob"
    contact
      FullName "\t"
      Email3Address "tab@x"
    contact
      FullName "  "
    contact
      FullName "Spaces"
      Email1Address "   "
)");
    Run();
    EXPECT_EQ(RootNames(), noEmails ? (Lines{"Nob", "\t", "Spaces"}) : Lines{"\t"});
    if (noEmails) {
        const auto nob = Children(*document_.Root().ChildAt(0));
        ASSERT_EQ(nob.size(), 2u);
        EXPECT_EQ(nob[1].Value, "no email");
        EXPECT_EQ(nob[1].Attribute("name"), "no email");
    }
}

INSTANTIATE_TEST_SUITE_P(NoEmailOption, AdmissionTest, ::testing::Bool());

// An address the document cannot hold is left out with a line naming the contact and the
// address; without another address, the contact is one without e-mail.
TEST_P(AdmissionTest, AddressesThatCannotBeWrittenAreToldAndNotCounted) {
    const bool noEmails = GetParam();
    request_.AddNoEmails = noEmails;
    Load(R"(store "Personal Folders"
  folder "Contacts" IPF.Contact
    contact
      FullName "Ann"
      Email1Address "名無し@example.jp"
      Email2Address "ann@x"
    contact
      FullName "Nob"
      Email1Address "Иван@example.ru"
)");
    Run();
    EXPECT_EQ(RootNames(), noEmails ? (Lines{"Ann", "Nob"}) : Lines{"Ann"});
    const std::string ann = " - The e-mail address <U+540D><U+7121><U+3057>@example.jp of Ann was left out: the "
                            "contacts file cannot hold it as it is.";
    const std::string nob = " - The e-mail address <U+0418><U+0432><U+0430><U+043D>@example.ru of Nob was left "
                            "out: the contacts file cannot hold it as it is.";
    if (noEmails)
        EXPECT_EQ(sink_.Lines, (Lines{"Folder \\Personal Folders\\Contacts :", " - Adding contact Ann", ann,
                                      " - Adding contact Nob", nob, "--> New : 2, Overwrote : 0", ""}));
    else
        EXPECT_EQ(sink_.Lines, (Lines{"Folder \\Personal Folders\\Contacts :", " - Adding contact Ann", ann, nob,
                                      "--> New : 1, Overwrote : 0", ""}));
    const auto children = Children(*document_.Root().ChildAt(0));
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[1].Value, "ann@x");
}

TEST_F(ImportRunTest, OutlookIsReadOnlyAsFarAsTheDecisionsNeed) {
    request_.AddNoEmails = false;
    Load(R"(store "Personal Folders"
  folder "Contacts" IPF.Contact
    contact
      FullName "Ann"
      FileAs "Lee, Ann"
      Email2Address "a2@x"
      Email2DisplayName "Ann Two"
      Email3Address "a3@x"
      BusinessAddress "Office"
      HomeTelephoneNumber "1"
      MobileTelephoneNumber "2"
      BusinessTelephoneNumber "3"
      CarTelephoneNumber "9"
    contact
      FullName "Nob"
    contact
      FullName ""
      Email1Address "x@x"
    item IPM.DistList
      Subject "List"
    contact
      FullName "ANN"
      Email1Address "ann@x"
)");
    sink_.Script({{No, false}});
    ExpectOutcome(Run(), ImportResult::Done, 1, 0);

    using R = std::pair<std::string, std::string>;
    EXPECT_EQ(outlook_->PropertyReadNames(), (std::vector<R>{{"Ann", "Email1Address"},
                                                             {"Ann", "Email2Address"},
                                                             {"Ann", "FullName"},
                                                             {"Ann", "FileAs"},
                                                             {"Ann", "Email1Address"},
                                                             {"Ann", "Email2Address"},
                                                             {"Ann", "Email2DisplayName"},
                                                             {"Ann", "Email3Address"},
                                                             {"Ann", "Email3DisplayName"},
                                                             {"Ann", "HomeAddress"},
                                                             {"Ann", "BusinessAddress"},
                                                             {"Ann", "HomeTelephoneNumber"},
                                                             {"Ann", "MobileTelephoneNumber"},
                                                             {"Ann", "BusinessTelephoneNumber"},
                                                             {"Nob", "Email1Address"},
                                                             {"Nob", "Email2Address"},
                                                             {"Nob", "Email3Address"},
                                                             {"Nob", "FullName"},
                                                             {"", "Email1Address"},
                                                             {"", "FullName"},
                                                             {"ANN", "Email1Address"},
                                                             {"ANN", "FullName"},
                                                             {"ANN", "FileAs"}}));
    // The skipped duplicate leaves no line and no count.
    EXPECT_EQ(sink_.Lines, (Lines{"Folder \\Personal Folders\\Contacts :", " - Adding contact Ann",
                                  "--> New : 1, Overwrote : 0", ""}));
}

} // namespace
} // namespace importer
