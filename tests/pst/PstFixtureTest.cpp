// The one data file that Outlook itself wrote: read it the way the wizard does.
#include "outlook/pst/PstOutlook.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace outlook;

namespace {

std::string FixturePath() {
    return std::string(KVX_SHARED_FIXTURES) + "/outlook/dist-list.pst";
}

struct Found {
    std::u16string Path;
    std::unique_ptr<MAPIFolder> Folder;
};

void CollectContactFolders(OutlookFolders& folders, const std::u16string& path, std::vector<Found>& out) {
    for (auto f = folders.GetFirst(); f; f = folders.GetNext()) {
        std::u16string here = path + u"\\" + f->Name();
        auto sub = f->Folders();
        if (f->DefaultItemType() == olContactItem)
            out.push_back({here, std::move(f)});
        CollectContactFolders(*sub, here, out);
    }
}

TEST(PstFixture, OutlookWrittenFileShowsItsContactAndDistributionList) {
    if (!std::filesystem::exists(FixturePath()))
        GTEST_SKIP() << "The shared fixture " << FixturePath() << " is absent.";
    auto app = pst::MakePstApplication({FixturePath()});
    app->Connect();
    auto session = app->Session();

    auto roots = session->Folders();
    ASSERT_EQ(roots->Count(), 1);
    std::vector<Found> contactFolders;
    CollectContactFolders(*roots, u"", contactFolders);
    ASSERT_EQ(contactFolders.size(), 1u);
    auto root = roots->GetFirst();
    EXPECT_EQ(contactFolders[0].Path, u"\\" + root->Name() + u"\\Contacts");

    auto items = contactFolders[0].Folder->Items();
    EXPECT_EQ(items->Count(), 2);
    int contacts = 0, others = 0;
    for (auto item = items->GetFirst(); item; item = items->GetNext()) {
        auto contact = item->QueryContact();
        if (!contact) {
            ++others;
            continue;
        }
        ++contacts;
        EXPECT_EQ(contact->Get(ContactProperty::FullName), u"contact name 1");
        EXPECT_EQ(contact->Get(ContactProperty::FileAs), u"1, contact name");
        EXPECT_EQ(contact->Get(ContactProperty::Email1Address), u"contact1@rjohnson.id.au");
        EXPECT_TRUE(contact->Get(ContactProperty::Email2Address).empty());
        EXPECT_TRUE(contact->Get(ContactProperty::Email3Address).empty());
    }
    EXPECT_EQ(contacts, 1);
    EXPECT_EQ(others, 1);
    // Nothing of a healthy file is reported as left out.
    EXPECT_TRUE(app->TakeWarnings().empty());

    // The ids found on the walk lead back to the same folder.
    auto again = session->GetFolderFromID(contactFolders[0].Folder->EntryID(), contactFolders[0].Folder->StoreID());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Name(), u"Contacts");
    EXPECT_EQ(session->GetFolderFromID(root->EntryID(), u"00"), nullptr);
}

} // namespace
