/*
 * Puts a fake Outlook server behind Outlook's class ID for the length of a test, and turns an
 * object model into text that tests can compare. RegisteredFakeOutlook loads a description,
 * registers the class object and notes the live object count, which its destructor checks again
 * after revoking the class. Walk starts at the session's top folders, WalkFolders goes depth
 * first, and WalkItems lists what contact folders hold. The walkers append to one shared string,
 * so the order of the calls is the order of the text.
 */
#include "ComTestSupport.h"

#include "outlook/CodePage.h"

#include <gtest/gtest.h>

namespace kvxtest {

namespace {

const CLSID kOutlookClass = {0x0006F03A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

std::string Utf8(const std::u16string& text) {
    return outlook::Utf16ToUtf8(text);
}

void WalkItems(outlook::NameSpace& session, const std::u16string& entryId, const std::u16string& storeId,
               std::string& out) {
    // Looks the folder up by its ids instead of taking the one the caller holds, so the ids
    // themselves are tested too; a failed lookup becomes a line of the text, not an error.
    std::unique_ptr<outlook::MAPIFolder> folder = session.GetFolderFromID(entryId, storeId);
    if (!folder) {
        out += "  not found again\n";
        return;
    }
    std::unique_ptr<outlook::OutlookItems> items = folder->Items();
    for (auto item = items->GetFirst(); item; item = items->GetNext()) {
        std::unique_ptr<outlook::ContactItem> contact = item->QueryContact();
        if (!contact) {
            out += "  item, not a contact\n";
            continue;
        }
        out += "  contact\n";
        for (int p = 0; p < outlook::kContactPropertyCount; ++p) {
            const auto property = static_cast<outlook::ContactProperty>(p);
            const std::u16string value = contact->Get(property);
            // Empty properties leave no line, so an expected text lists only the values that are
            // set.
            if (!value.empty()) {
                out += std::string("    ") + outlook::ContactPropertyName(property) + " " + Utf8(value) + "\n";
            }
        }
    }
}

void WalkFolders(outlook::NameSpace& session, outlook::OutlookFolders& folders, const std::string& path,
                 std::string& out) {
    for (auto folder = folders.GetFirst(); folder; folder = folders.GetNext()) {
        const std::int32_t type = folder->DefaultItemType();
        const std::string name = path + "\\" + Utf8(folder->Name());
        out += "folder " + name + " type " + std::to_string(type) + "\n";
        if (type == outlook::olContactItem) {
            WalkItems(session, folder->EntryID(), folder->StoreID(), out);
        }
        std::unique_ptr<outlook::OutlookFolders> children = folder->Folders();
        if (children->Count() >= 1) {
            WalkFolders(session, *children, name, out);
        }
    }
}

} // namespace

RegisteredFakeOutlook::RegisteredFakeOutlook(const char* description) {
    FakeOutlookReset();
    char error[256] = "";
    if (FAILED(FakeOutlookLoad(description, error, sizeof error))) {
        ADD_FAILURE() << "bad description: " << error;
    }
    IClassFactory* factory = nullptr;
    EXPECT_EQ(FakeOutlookClassObject(&factory), S_OK);
    EXPECT_EQ(CoRegisterClassObject(kOutlookClass, factory, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie_),
              S_OK);
    // The registration holds its own reference to the factory, so this one can go.
    factory->Release();
    baseline_ = FakeOutlookLiveObjects();
}

RegisteredFakeOutlook::~RegisteredFakeOutlook() {
    Revoke();
    EXPECT_EQ(FakeOutlookLiveObjects(), baseline_) << "objects of the fake Outlook were not released";
    FakeOutlookReset();
}

void RegisteredFakeOutlook::Revoke() {
    // The zeroed cookie makes a second call do nothing, which lets a test revoke early and the
    // destructor still call this.
    if (cookie_ != 0) {
        CoRevokeClassObject(cookie_);
        cookie_ = 0;
    }
}

std::string Walk(outlook::NameSpace& session) {
    std::string out;
    std::unique_ptr<outlook::OutlookFolders> stores = session.Folders();
    WalkFolders(session, *stores, "", out);
    return out;
}

} // namespace kvxtest
