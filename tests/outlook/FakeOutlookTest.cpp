/*
 * Checks the fake Outlook itself, since other tests rely on its answers, its log and its scripted
 * failures. Each test parses a description into its own fake, connects, and then goes from the
 * session through stores and folders to items and contacts. The calls made on the way are counted
 * by member name, and that count decides when an armed failure strikes. The log can be cleared or
 * switched off separately, and a session is available only after a successful connect.
 */
#include "fake/FakeOutlook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace outlook;
using namespace outlook::fake;

namespace {

// Each item in Contacts covers one case of the contact test: the plain contact, another class, an
// associated item, a custom contact class in different letter case, a note, and a class that
// merely starts like a contact's. "Personal" has no class of its own, "Archive" has a contact
// class.
const char* const kStores = "store \"Personal\"\n"
                            "  folder \"Contacts\" IPF.Contact\n"
                            "    contact\n"
                            "      FullName \"Ann\"\n"
                            "      Email1Address \"ann@example.com\"\n"
                            "    item IPM.DistList\n"
                            "      Subject \"Friends\"\n"
                            "    item IPM.Contact associated\n"
                            "      FullName \"Hidden\"\n"
                            "    item ipm.contact.Custom\n"
                            "      FullName \"Bob\"\n"
                            "    item IPM.Note\n"
                            "    item IPM.ContactX\n"
                            "  folder \"Calendar\" IPF.Appointment\n"
                            "    folder \"Sub\" IPF.Contact\n"
                            "store \"Archive\" IPF.Contact\n";

// Starts over with GetFirst, so the collection's earlier position does not matter, and leaves it
// at the end. A null folder ends the loop.
std::vector<std::u16string> Names(OutlookFolders& folders) {
    std::vector<std::u16string> names;
    for (auto f = folders.GetFirst(); f; f = folders.GetNext()) {
        names.push_back(f->Name());
    }
    return names;
}

// Leaves "Application.Connect" and "Application.Session" at the head of the log, which the check
// of the first six calls relies on.
std::shared_ptr<NameSpace> Connected(FakeOutlook& outlook) {
    outlook.Connect();
    return outlook.Session();
}

} // namespace

TEST(FakeOutlook, ServesStoresFoldersAndIds) {
    FakeOutlook outlook(ParseOutlookDescription(kStores));
    const auto session = Connected(outlook);
    auto stores = session->Folders();
    EXPECT_EQ(stores->Count(), 2);
    EXPECT_EQ(Names(*stores), (std::vector<std::u16string>{u"Personal", u"Archive"}));
    EXPECT_EQ(stores->GetNext(), nullptr); // stays at the end

    // GetFirst restarts a collection that had run to its end. It also sets the position from which
    // GetNext later reaches "Archive"; walking the subfolders in between does not move it.
    auto personal = stores->GetFirst();
    // A store described without a class reports the mail item type.
    EXPECT_EQ(personal->DefaultItemType(), olMailItem);
    auto sub = personal->Folders();
    EXPECT_EQ(Names(*sub), (std::vector<std::u16string>{u"Contacts", u"Calendar"}));
    auto contacts = sub->GetFirst();
    EXPECT_EQ(contacts->DefaultItemType(), olContactItem);
    // Relies on the GetFirst just above having put the position on Contacts.
    EXPECT_EQ(sub->GetNext()->DefaultItemType(), olAppointmentItem);
    EXPECT_EQ(contacts->Folders()->Count(), 0);
    EXPECT_EQ(contacts->Folders()->GetFirst(), nullptr);
    EXPECT_EQ(stores->GetNext()->DefaultItemType(), olContactItem);

    // Ids: stable from one instance to the next, distinct, and found again.
    FakeOutlook again(ParseOutlookDescription(kStores));
    const std::u16string entryId = contacts->EntryID();
    EXPECT_EQ(entryId, outlook.EntryIdOf({u"Personal", u"Contacts"}));
    EXPECT_EQ(entryId, again.EntryIdOf({u"Personal", u"Contacts"}));
    EXPECT_EQ(contacts->StoreID(), outlook.StoreIdOf(u"Personal"));
    EXPECT_NE(outlook.StoreIdOf(u"Personal"), outlook.StoreIdOf(u"Archive"));
    EXPECT_NE(entryId, outlook.EntryIdOf({u"Personal", u"Calendar", u"Sub"}));
    EXPECT_NE(entryId, outlook.EntryIdOf({u"Personal"}));
    // A path that names no folder gives an empty id instead of an exception.
    EXPECT_EQ(outlook.EntryIdOf({u"Personal", u"Nope"}), u"");

    const std::u16string subId = outlook.EntryIdOf({u"Personal", u"Calendar", u"Sub"});
    const auto found = session->GetFolderFromID(subId, outlook.StoreIdOf(u"Personal"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Name(), u"Sub");
    // The entry id is valid, but the lookup succeeds only together with the id of the store that
    // holds the folder. Wrong or empty ids give null, not an error.
    EXPECT_EQ(session->GetFolderFromID(subId, outlook.StoreIdOf(u"Archive")), nullptr);
    EXPECT_EQ(session->GetFolderFromID(u"00", outlook.StoreIdOf(u"Personal")), nullptr);
    EXPECT_EQ(session->GetFolderFromID(u"", u""), nullptr);
}

TEST(FakeOutlook, ItemsContactsAndTheReadLog) {
    FakeOutlook outlook(ParseOutlookDescription(kStores));
    const auto session = Connected(outlook);
    auto folder =
        session->GetFolderFromID(outlook.EntryIdOf({u"Personal", u"Contacts"}), outlook.StoreIdOf(u"Personal"));
    auto items = folder->Items();
    std::vector<bool> isContact;
    std::vector<std::u16string> names;
    for (auto item = items->GetFirst(); item; item = items->GetNext()) {
        auto contact = item->QueryContact();
        isContact.push_back(contact != nullptr);
        if (contact) {
            names.push_back(contact->Get(ContactProperty::FullName));
            // Reading an absent property gives an empty string and is still logged, hence two
            // reads per contact below.
            EXPECT_EQ(contact->Get(ContactProperty::HomeAddress), u""); // absent
        }
    }
    // The associated item is not listed; the distribution list, the note and a class
    // that only begins with the same letters are no contacts.
    EXPECT_EQ(isContact, (std::vector<bool>{true, false, true, false, false}));
    // Six items are described and five are listed.
    EXPECT_EQ(items->Count(), 5);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Ann", u"Bob"}));

    const std::vector<std::pair<std::string, std::string>> reads{
        {"Ann", "FullName"}, {"Ann", "HomeAddress"}, {"Bob", "FullName"}, {"Bob", "HomeAddress"}};
    EXPECT_EQ(outlook.PropertyReadNames(), reads);
    // Index 2 is the third read, the first one for Bob, after the two for Ann.
    EXPECT_EQ(outlook.PropertyReads()[2], (PropertyRead{u"Bob", ContactProperty::FullName, u"Contacts", 3}));
    EXPECT_EQ(outlook.CallCount("Item.QueryContact"), 5);
    // Four calls move on to items two to five, and the fifth returns the null that ends the loop.
    EXPECT_EQ(outlook.CallCount("Items.GetNext"), 5);
    // The lookups through EntryIdOf and StoreIdOf leave no entry between Session and
    // GetFolderFromID: these helpers are not logged as Outlook calls.
    const std::vector<std::string> head(outlook.Calls().begin(), outlook.Calls().begin() + 6);
    EXPECT_EQ(head, (std::vector<std::string>{"Application.Connect", "Application.Session", "NameSpace.GetFolderFromID",
                                              "MAPIFolder.Items", "Items.GetFirst", "Item.QueryContact"}));
    outlook.ClearLog();
    EXPECT_TRUE(outlook.Calls().empty());
    EXPECT_TRUE(outlook.PropertyReads().empty());
}

TEST(FakeOutlook, FailsTheCallItWasToldTo) {
    FakeOutlook outlook(ParseOutlookDescription(kStores));
    outlook.FailCall("Folders.GetNext", 2, hresult::MAPI_E_CORRUPT_DATA_);
    // The reads of personal's name below are numbers 1, 2 and 3, so only the last throws.
    outlook.FailCallWithRangeError("MAPIFolder.Name", 3);
    const auto session = Connected(outlook);
    auto stores = session->Folders();
    auto personal = stores->GetFirst();
    EXPECT_EQ(personal->Name(), u"Personal");
    EXPECT_NO_THROW(stores->GetNext()); // the first GetNext
    try {
        stores->GetNext();
        FAIL() << "the second GetNext should fail";
    } catch (const OutlookError& e) {
        EXPECT_EQ(e.ResultCode(), hresult::MAPI_E_CORRUPT_DATA_);
        // Without a text of its own, a failure gets a message made from the member name and the
        // result code in hex.
        EXPECT_STREQ(e.what(), "Outlook call Folders.GetNext failed (0x8004011B)");
    }
    EXPECT_NO_THROW(stores->GetNext()); // only that occurrence
    EXPECT_NO_THROW(personal->Name());
    EXPECT_THROW(personal->Name(), RangeError);
    EXPECT_EQ(outlook.Calls().back(), "MAPIFolder.Name"); // a failed call is logged too

    // A property read is matched by its own member name, so other properties of the same contact
    // stay readable. The given text replaces the generated message.
    outlook.FailCall("ContactItem.Email1Address", FakeOutlook::kAlways, hresult::E_FAIL_, "Access denied.");
    auto ann = session->GetFolderFromID(outlook.EntryIdOf({u"Personal", u"Contacts"}), outlook.StoreIdOf(u"Personal"))
                   ->Items()
                   ->GetFirst()
                   ->QueryContact();
    // Two rounds show that kAlways does not wear off after the first failure.
    for (int i = 0; i < 2; ++i) {
        try {
            ann->Get(ContactProperty::Email1Address);
            FAIL() << "the read should fail";
        } catch (const OutlookError& e) {
            EXPECT_STREQ(e.what(), "Access denied.");
        }
    }
    EXPECT_EQ(ann->Get(ContactProperty::FullName), u"Ann");
    outlook.ClearFailures();
    // The stored value was never touched; only the failure stood in front of it.
    EXPECT_EQ(ann->Get(ContactProperty::Email1Address), u"ann@example.com");
}

TEST(FakeOutlook, ConnectionLifecycle) {
    FakeOutlook outlook(ParseOutlookDescription(kStores));
    EXPECT_FALSE(outlook.Connected());
    EXPECT_THROW(outlook.Session(), OutlookError);
    // Does nothing to the connection but still counts as the first Disconnect call.
    outlook.Disconnect(); // nothing to end
    EXPECT_FALSE(outlook.Connected());

    outlook.FailCall("Application.Connect", 1, static_cast<std::int32_t>(0x80080005u));
    EXPECT_THROW(outlook.Connect(), OutlookError);
    EXPECT_FALSE(outlook.Connected());
    outlook.Connect();
    // Connecting again while connected is accepted and does not nest: the single Disconnect below
    // ends the connection.
    outlook.Connect();
    EXPECT_TRUE(outlook.Connected());
    const auto session = outlook.Session();

    // Occurrences count from the creation of the fake, not from this line. The call before
    // connecting was the first, the next one is the second and succeeds, and the one after it is
    // the third and throws.
    outlook.FailCall("Application.Disconnect", 3);
    outlook.Disconnect();
    EXPECT_FALSE(outlook.Connected());
    EXPECT_THROW(outlook.Disconnect(), OutlookError);
    EXPECT_EQ(outlook.CallCount("Application.Disconnect"), 3);
    // One failed and two successful calls; failures are counted too.
    EXPECT_EQ(outlook.CallCount("Application.Connect"), 3);
    // The namespace held by the wizard stays usable after the disconnect.
    EXPECT_EQ(session->Folders()->Count(), 2);
}

TEST(FakeOutlook, LoadsADescriptionFile) {
    // The macro must expand to a string literal, because the file name is joined to it by literal
    // concatenation.
    const auto outlook = FakeOutlook::Load(KVX_OUTLOOK_TEST_DATA "/example.store");
    EXPECT_EQ(outlook->Description().Stores.size(), 2u);
    EXPECT_NE(outlook->EntryIdOf({u"Personal Folders", u"Contacts", u"Family"}), u"");
}

TEST(FakeOutlook, UnknownMembersAndQuietRuns) {
    FakeOutlook outlook(ParseOutlookDescription(kStores));
    // The misspelling is deliberate: an unknown member is rejected at once, where otherwise the
    // failure would never strike and a test could pass for the wrong reason.
    EXPECT_THROW(outlook.FailCall("MAPIFolder.Nmae", 1), std::invalid_argument);
    EXPECT_THROW(outlook.CallCount("ContactItem.Email4Address"), std::invalid_argument);

    // Without the log, calls still count towards failures.
    outlook.SetLogging(false);
    outlook.FailCall("Folders.GetFirst", 2);
    const auto session = Connected(outlook);
    EXPECT_NO_THROW(session->Folders()->GetFirst());
    // Each Folders() call is made afresh, yet this is GetFirst number 2, because the count belongs
    // to the fake and not to one collection.
    EXPECT_THROW(session->Folders()->GetFirst(), OutlookError);
    EXPECT_EQ(outlook.CallCount("Folders.GetFirst"), 2);
    EXPECT_TRUE(outlook.Calls().empty());
    outlook.SetLogging(true);
    // GetFirst number 3, past the armed occurrence, so the walk succeeds. Nothing was logged while
    // logging was off, which makes this Folders() call the first entry.
    EXPECT_EQ(Names(*session->Folders()).size(), 2u);
    EXPECT_EQ(outlook.Calls().front(), "NameSpace.Folders");
}
