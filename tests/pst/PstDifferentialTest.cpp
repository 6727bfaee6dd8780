// The same description served by the in-memory Outlook and by PST files written from it
// must look the same through every member the importer uses.
#include "PstTestSupport.h"

#include "fake/FakeOutlook.h"
#include "outlook/CodePage.h"
#include "outlook/ContactFolders.h"
#include "outlook/pst/PstOutlook.h"

#include <gtest/gtest.h>

using namespace outlook;

namespace {

// The folders of the worked example (R, S) plus a store whose root is a contact
// folder, with items of every shape the importer meets.
const char* const kDescription = R"desc(
store "R"
  folder "D" IPF.Note
    item IPM.Note
      Subject "a mail"
  folder "C" IPF.Contact
    folder "C1" IPF.Contact
      contact
        FullName "Zoë Müller-Lüdenscheidt"
        FileAs "Müller-Lüdenscheidt, Zoë"
        Email1Address "zoe@example.de"
        Email1DisplayName "Zoë (zoe@example.de)"
        Email2Address "zoe@work.example"
        Email2DisplayName "Zoë at work"
        Email3Address "z@example.org"
        Email3DisplayName "Z"
        HomeAddress "Lindenstraße 5\r\n10115 Berlin\r\nDeutschland"
        BusinessAddress "1 Work Way\r\nSpringfield, IL  62701\r\nUnited States of America"
        HomeTelephoneNumber "030 1234"
        MobileTelephoneNumber "0170 5555"
        BusinessTelephoneNumber "030 9999"
        Home2TelephoneNumber "030 1235"
        Business2TelephoneNumber "030 9998"
        BusinessFaxNumber "030 9997"
        HomeFaxNumber "030 1236"
        CompanyMainTelephoneNumber "030 9000"
        CarTelephoneNumber "0171 1111"
      contact
        FullName "Иван Петров"
        Email1Address "ivan@example.ru"
      contact
        FullName "山田太郎 😀"
        FileAs "山田, 太郎"
      contact
        Email1Address "no-name@example.com"
      contact
      item IPM.DistList
        Subject "Friends"
      item IPM.Contact.Custom
        FullName "Custom Form"
        Email1Address "custom@example.com"
      contact associated
        FullName "Hidden"
    folder "C2" IPF.Contact
  folder "K" IPF.Contact
    contact
      FullName "Kay"
      Email1Address "kay@example.com"
    contact
      FullName "Kay"
      Email1Address "kay2@example.com"
  folder "Calendar" IPF.Appointment
  folder "Tasks" IPF.Task
  folder "Other contacts" IPF.Contact.Special
store "S"
  folder "L" IPF.Contact
    contact
      FullName "Lee"
store "Address book" IPF.Contact
  contact
    FullName "Root contact"
)desc";

fake::OutlookDescription Description() {
    return fake::ParseOutlookDescription(kDescription);
}

TEST(PstDifferential, WrittenStoresServeWhatTheInMemoryOutlookServes) {
    fake::OutlookDescription description = Description();
    // A text too long for a heap item goes to a subnode of its own.
    description.Stores[0].Root.Folders[1].Folders[0].Items[1].Properties.emplace_back(ContactProperty::HomeAddress,
                                                                                      std::u16string(3000, u'Ж'));
    psttest::ScratchDir dir;
    auto paths = psttest::WriteStores(dir, description);
    ASSERT_EQ(paths.size(), 3u);

    fake::FakeOutlook memory(description);
    auto files = pst::MakePstApplication({paths.begin(), paths.end()});
    std::string expected = psttest::Dump(memory);
    EXPECT_EQ(psttest::Dump(*files), expected);
    EXPECT_NE(expected.find("Иван Петров"), std::string::npos);
}

TEST(PstDifferential, FolderTreeOfTheWorkedExampleAndItsIdsLeadBack) {
    psttest::ScratchDir dir;
    auto paths = psttest::WriteStores(dir, Description());
    auto app = pst::MakePstApplication({paths.begin(), paths.end()});
    app->Connect();
    const std::shared_ptr<NameSpace> session = app->Session();
    const ContactFolderList found = ListContactFolders(*session);
    ASSERT_TRUE(found.Complete);
    const std::vector<ContactFolder>& folders = found.Folders;

    struct Row {
        const char* text;
        int parent;
        const char16_t* path;
    };
    const Row expected[] = {
        {"C", -1, u"\\C"},
        {"C1", 0, u"\\C\\C1"},
        {"K", 0, u"\\K"},
        {"C2", -1, u"\\C2"},
        {"Other contacts", -1, u"\\Other contacts"},
        {"L", -1, u"\\S\\L"},
        {"Address book", -1, u"\\Address book"},
    };
    ASSERT_EQ(folders.size(), std::size(expected));
    for (std::size_t i = 0; i < folders.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(folders[i].Text, expected[i].text);
        EXPECT_EQ(folders[i].Parent, expected[i].parent);
        const FolderIds& ids = folders[i].Ids;
        EXPECT_EQ(ids.FolderPath, expected[i].path);
        auto folder = session->GetFolderFromID(ids.EntryId, ids.StoreId);
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(Utf16ToUtf8(folder->Name()), expected[i].text);
        // Another store's id does not find the folder.
        const FolderIds& other = folders[i == 5 ? 0 : 5].Ids;
        EXPECT_EQ(session->GetFolderFromID(ids.EntryId, other.StoreId), nullptr);
    }
}

TEST(PstDifferential, CopiesOfOneFileAreDistinctStores) {
    psttest::ScratchDir dir;
    fake::OutlookDescription one = fake::ParseOutlookDescription("store \"Same\"\n  folder \"F\" IPF.Contact\n");
    auto first = psttest::WriteStores(dir, one, "a.pst");
    auto second = psttest::WriteStores(dir, one, "b.pst");
    auto app = pst::MakePstApplication({first[0], second[0]});
    app->Connect();
    auto roots = app->Session()->Folders();
    auto a = roots->GetFirst();
    auto b = roots->GetNext();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(roots->GetNext(), nullptr);
    EXPECT_NE(a->StoreID(), b->StoreID());
    auto fb = b->Folders()->GetFirst();
    auto found = app->Session()->GetFolderFromID(fb->EntryID(), fb->StoreID());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->StoreID(), b->StoreID());

    // The ids are stable: another connection to the same files hands out the same ones.
    auto again = pst::MakePstApplication({first[0], second[0]});
    again->Connect();
    auto roots2 = again->Session()->Folders();
    roots2->GetFirst();
    auto b2 = roots2->GetNext();
    EXPECT_EQ(b2->StoreID(), b->StoreID());
    EXPECT_EQ(b2->Folders()->GetFirst()->EntryID(), fb->EntryID());
    EXPECT_NE(again->Session()->GetFolderFromID(fb->EntryID(), fb->StoreID()), nullptr);
}

} // namespace

namespace {

TEST(PstDifferential, SampleStoreOfMakeRun) {
    fake::OutlookDescription description = fake::LoadOutlookDescription(KVX_SAMPLE_STORE);
    psttest::ScratchDir dir;
    auto paths = psttest::WriteStores(dir, description, "sample.pst");
    fake::FakeOutlook memory(description);
    auto files = pst::MakePstApplication({paths.begin(), paths.end()});
    EXPECT_EQ(psttest::Dump(*files), psttest::Dump(memory));
}

} // namespace
