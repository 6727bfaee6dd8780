#include "import/ImportRun.h"

#include "TestSupport.h"
#include "fake/FakeOutlook.h"
#include "outlook/FolderTree.h"

#include "SilentFolderPage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace import {
namespace {

using Lines = std::vector<std::string>;
using outlook::fake::FakeOutlook;

// A temporary CONTACTS.XML, removed with the test.
class TempFile {
public:
    explicit TempFile(const std::string& bytes) {
        path_ = std::filesystem::temp_directory_path() /
                ("kvx_import_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".XML");
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~TempFile() { std::filesystem::remove(path_); }
    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

const Lines kSuccessEnding(int added, int overwritten) {
    return {"", "==> " + std::to_string(added) + " contacts added, " + std::to_string(overwritten) + " overwritten", "",
            "", "   Click on 'Next'."};
}

class ImportRunTest : public ::testing::Test {
protected:
    // Builds the in-memory Outlook and the folder tree as the folders page does (all ticked).
    void Load(std::string_view description) {
        outlook_ = std::make_unique<FakeOutlook>(outlook::fake::ParseOutlookDescription(description));
        outlook::ContactFolderTree tree(*outlook_, view_.Tree, folderPage_, folderState_);
        tree.FillFoldersTree();
        outlook_->ClearLog();
        run_.EnterProcessPage();
    }

    static Lines Concat(std::initializer_list<Lines> parts) {
        Lines all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    std::vector<std::string> RootNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < document_.Root().ChildCount(); ++i)
            names.push_back(document_.Root().ChildAt(i)->FindChild("name")->Value());
        return names;
    }

    TJvSimpleXML document_;
    MemoryImportView view_;
    ScriptedQuestion question_;
    ImportState state_;
    kvxtest::SilentFolderPage folderPage_;
    outlook::FolderPageState folderState_;
    std::unique_ptr<FakeOutlook> outlook_;
    // The session is set by the folder walk after the run object exists, as in the wizard.
    ImportRun run_{document_, view_, question_, state_, folderState_.OutlookSession};
};

TEST_F(ImportRunTest, EnteringTheProcessPageWritesTheSevenLines) {
    view_.NextEnabled = true;
    view_.Log = {"left over"};
    run_.EnterProcessPage();
    EXPECT_EQ(view_.Log,
              (Lines{"", "!!IMPORTANT!!",
                     " If a dialog box appears about a program trying to access your email addresses, tick "
                     "the box next to 'Allow' and select a long time like 10 min then click 'Yes'. If the "
                     "import process looks like he has stopped, restore Outlook to see the alert.",
                     "", " Only the contacts having a FullName will be imported.", "", " Click on 'Proceed'."}));
    EXPECT_TRUE(view_.ProcessEnabled);
    EXPECT_FALSE(view_.NextEnabled);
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
    question_.Script({{mrYes, false}});
    run_.btnProcessClick();

    EXPECT_EQ(view_.Log, Concat({{"Folder \\Personal Folders\\Contacts :", " - Adding contact Ann Lee",
                                  " - Adding contact Bob", " - Overwritting contact ANN lee",
                                  " - Adding contact Cy \xC9", "--> New : 3, Overwrote : 1", ""},
                                 kSuccessEnding(3, 1)}));
    EXPECT_EQ(question_.Asked, Lines{"The contact ANN lee already exists."});
    EXPECT_EQ(question_.Cleared, 1);
    EXPECT_FALSE(view_.ProcessEnabled);
    EXPECT_TRUE(view_.NextEnabled);
    EXPECT_TRUE(view_.Boxes.empty());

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

TEST_F(ImportRunTest, NothingImportedShowsTheBoxAndSkipsUnusableNodes) {
    Load(R"(store "Personal Folders"
  folder "Contacts" IPF.Contact
    contact
      FullName "Ann"
      Email1Address "ann@x"
    folder "Sub" IPF.Contact
)");
    auto& tree = view_.Tree;
    ASSERT_EQ(tree.Count(), 2);
    tree.SetChecked(tree.NodeAt(0), false); // its ticked child still counts
    auto gone = std::make_unique<outlook::TFolderIds>(outlook::TFolderIds{u"nope", u"nope", u"\\Gone"});
    tree.SetChecked(tree.AddNode({}, "Gone", std::move(gone)), true);
    tree.SetChecked(tree.AddNode({}, "Released", nullptr), true);

    run_.btnProcessClick();
    EXPECT_EQ(view_.Log, (Lines{"Folder \\Personal Folders\\Contacts\\Sub :", "--> New : 0, Overwrote : 0", "",
                                "No contacts were imported. You can click on 'Previous' to make changes."}));
    ASSERT_EQ(view_.Boxes.size(), 1u);
    EXPECT_EQ(view_.Boxes[0].first,
              "There was no contacts to import.\rYou can click on 'Previous' to changes the options.");
    EXPECT_EQ(view_.Boxes[0].second, "Import");
    EXPECT_EQ(view_.LogWhenBoxShown[0], 3u);
    EXPECT_TRUE(outlook_->PropertyReads().empty());
    EXPECT_EQ(outlook_->CallCount("NameSpace.GetFolderFromID"), 2);
    EXPECT_TRUE(view_.ProcessEnabled);
    EXPECT_FALSE(view_.NextEnabled);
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
    question_.Script({{mrCancel, true}});
    run_.btnProcessClick();

    EXPECT_EQ(view_.Log, (Lines{"Folder \\Personal Folders\\Contacts :", " - Adding contact Ann",
                                "--> New : 1, Overwrote : 0", "", "The import process was cancelled by the user.",
                                "Click on 'Previous' to make changes or 'Cancel' to quit."}));
    EXPECT_TRUE(state_.ImportCancelled);
    EXPECT_EQ(state_.RememberedAnswer, mrNone);
    EXPECT_TRUE(view_.ProcessEnabled);
    EXPECT_FALSE(view_.NextEnabled);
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
    view_.Append = true;
    view_.FileName = file.Path();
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
    question_.Script({{mrYes, true}});
    run_.btnProcessClick();

    // Once overwritten, the FileAs candidate is matched by its new FullName.
    EXPECT_EQ(view_.Log, Concat({{"Folder \\Personal Folders\\Contacts :", " - Overwritting contact ANN",
                                  " - Overwritting contact Robert", " - Overwritting contact robert",
                                  "--> New : 0, Overwrote : 3", ""},
                                 kSuccessEnding(0, 3)}));
    EXPECT_EQ(question_.Asked, Lines{"The contact ANN already exists."});
    EXPECT_EQ(state_.RememberedAnswer, mrYes);
    EXPECT_EQ(RootNames(), (Lines{"ANN", "robert"}));
    // Refilled in place: any element name is a candidate and keeps its name.
    EXPECT_EQ(document_.Root().ChildAt(1)->Name(), "group");
    EXPECT_EQ(document_.Root().ChildAt(1)->FindChild("name_olfieldname"), nullptr);
    EXPECT_FALSE(view_.ProcessEnabled);
    EXPECT_TRUE(view_.NextEnabled);

    // A new run forgets the remembered answer and asks about every duplicate again.
    run_.EnterProcessPage();
    question_.Script({{mrNo, false}, {mrNo, false}, {mrNo, false}});
    run_.btnProcessClick();
    EXPECT_EQ(question_.Asked.size(), 4u);
    EXPECT_EQ(question_.Cleared, 2);
    EXPECT_EQ(state_.RememberedAnswer, mrNone);
    EXPECT_EQ(RootNames(), (Lines{"Ann", "bob"}));
}

TEST_F(ImportRunTest, SecondProceedAfterACancelReloadsTheFile) {
    TempFile file(kStoredFile);
    view_.Append = true;
    view_.FileName = file.Path();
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
    question_.Script({{mrYes, false}, {mrCancel, false}});
    run_.btnProcessClick();
    ASSERT_TRUE(state_.ImportCancelled);
    EXPECT_EQ(Children(*document_.Root().ChildAt(0))[1].Value, "ann@new");

    question_.Script({{mrNo, false}, {mrNo, false}});
    run_.btnProcessClick();
    EXPECT_FALSE(state_.ImportCancelled);
    EXPECT_EQ(question_.Asked, (Lines{"The contact ann already exists.", "The contact Zed already exists.",
                                      "The contact ann already exists.", "The contact Zed already exists."}));
    EXPECT_EQ(question_.Cleared, 2);
    EXPECT_EQ(view_.Log, (Lines{"Folder \\Personal Folders\\Contacts :", "--> New : 0, Overwrote : 0", "",
                                "No contacts were imported. You can click on 'Previous' to make changes."}));
    TJvSimpleXML stored;
    stored.LoadDocumentFile(file.Path());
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
        run_.btnProcessClick();
        FAIL() << "the failure did not reach the caller";
    } catch (const outlook::OutlookError& e) {
        EXPECT_EQ(e.ResultCode(), code);
    }
    EXPECT_EQ(view_.Log,
              (Lines{"Folder \\Personal Folders\\Contacts :", " - Adding contact Ann", " - Adding contact Bob"}));
    EXPECT_TRUE(view_.ProcessEnabled);
    EXPECT_FALSE(view_.NextEnabled);
    EXPECT_TRUE(view_.Boxes.empty());
    // Bob's e-mail child was appended before its name was worked out.
    ASSERT_EQ(RootNames(), (Lines{"Ann", "Bob"}));
    const auto bob = Children(*document_.Root().ChildAt(1));
    ASSERT_EQ(bob.size(), 2u);
    EXPECT_TRUE(bob[1].Attributes.empty());
    for (const auto& read : outlook_->PropertyReads())
        EXPECT_NE(read.FullName, u"Cy");
}

TEST_F(ImportRunTest, AnUnreadableFileEndsTheRunWithAnEmptyLog) {
    view_.Append = true;
    view_.FileName = (std::filesystem::temp_directory_path() / "kvx_import_missing" / "CONTACTS.XML").string();
    Load(R"(store "Personal Folders"
  folder "Contacts" IPF.Contact
)");
    EXPECT_THROW(run_.btnProcessClick(), EFOpenError);
    EXPECT_TRUE(view_.Log.empty());
    EXPECT_EQ(outlook_->CallCount("NameSpace.GetFolderFromID"), 0);
    EXPECT_TRUE(view_.ProcessEnabled);
}

class AdmissionTest : public ImportRunTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AdmissionTest, NeedsAFullNameAndAnAddressUnlessContactsWithoutAreWanted) {
    const bool noEmails = GetParam();
    view_.NoEmails = noEmails;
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
    run_.btnProcessClick();
    EXPECT_EQ(RootNames(), noEmails ? (Lines{"Nob", "\t", "Spaces"}) : Lines{"\t"});
    if (noEmails) {
        const auto nob = Children(*document_.Root().ChildAt(0));
        ASSERT_EQ(nob.size(), 2u);
        EXPECT_EQ(nob[1].Value, "no email");
        EXPECT_EQ(nob[1].Attribute("name"), "no email");
    }
}

INSTANTIATE_TEST_SUITE_P(NoEmailOption, AdmissionTest, ::testing::Bool());

TEST_F(ImportRunTest, OutlookIsReadOnlyAsFarAsTheDecisionsNeed) {
    view_.NoEmails = false;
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
    question_.Script({{mrNo, false}});
    run_.btnProcessClick();

    using R = std::pair<std::string, std::string>;
    EXPECT_EQ(outlook_->PropertyReadNames(), (std::vector<R>{{"Ann", "Email1Address"},
                                                             {"Ann", "Email2Address"},
                                                             {"Ann", "FullName"},
                                                             {"Ann", "FileAs"},
                                                             {"Ann", "FullName"},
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
                                                             {"ANN", "FileAs"},
                                                             {"ANN", "FullName"}}));
    // The skipped duplicate leaves no line and no count.
    EXPECT_EQ(view_.Log, Concat({{"Folder \\Personal Folders\\Contacts :", " - Adding contact Ann",
                                  "--> New : 1, Overwrote : 0", ""},
                                 kSuccessEnding(1, 0)}));
}

} // namespace
} // namespace import
