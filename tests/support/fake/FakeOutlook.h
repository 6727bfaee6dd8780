// An Outlook in memory, served from an OutlookDescription: the backend of the tests and
// of the built-in sample. It logs every call made through the object-model interfaces and
// can be told to fail any of them.
#pragma once

#include "outlook/ObjectModel.h"
#include "storedescription/StoreDescription.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace outlook::fake {

// One read of a contact property. The contact is named by its FullName as described
// (not as read, so that the log itself reads nothing), its folder's name and its place
// among the folder's items.
struct PropertyRead {
    std::u16string FullName;
    ContactProperty Property{};
    std::u16string FolderName;
    int ItemIndex = 0;
    bool operator==(const PropertyRead&) const = default;
};

// What the in-memory Outlook raises when a call is told to fail.
struct Failure {
    enum class Kind { Outlook, Range };
    Kind kind = Kind::Outlook;
    std::int32_t resultCode = hresult::E_FAIL_;
    std::string message; // empty: a message naming the call and the code
};

// Member names used in the call log and for failures. The object kinds are:
//   "Application.Connect", "Application.Session", "Application.Disconnect"
//   "NameSpace.Folders", "NameSpace.GetFolderFromID"
//   "Folders.GetFirst", "Folders.GetNext", "Folders.Count"
//   "MAPIFolder.DefaultItemType", "MAPIFolder.EntryID", "MAPIFolder.StoreID",
//   "MAPIFolder.Name", "MAPIFolder.Folders", "MAPIFolder.Items"
//   "Items.GetFirst", "Items.GetNext", "Items.Count", "Item.QueryContact"
//   "ContactItem.FullName", "ContactItem.Email1Address", ... (every ContactProperty)
class FakeOutlook : public OutlookApplication {
public:
    static constexpr int kAlways = 0;

    explicit FakeOutlook(OutlookDescription description);
    static std::unique_ptr<FakeOutlook> Load(const std::string& descriptionPath);
    ~FakeOutlook() override;
    // Copies would share one Outlook behind two connections; nobody needs that.
    FakeOutlook(const FakeOutlook&) = delete;
    FakeOutlook& operator=(const FakeOutlook&) = delete;

    // OutlookApplication. Session() fails unless connected, like an unconnected client.
    void Connect() override;
    bool Connected() const override;
    std::shared_ptr<NameSpace> Session() override;
    void Disconnect() override;

    // The occurrence-th call of member (counted from 1 over the fake's life, kAlways for
    // every call from now on) raises an OutlookError with resultCode. An unknown member
    // name raises std::invalid_argument.
    void FailCall(const std::string& member, int occurrence, std::int32_t resultCode = hresult::E_FAIL_,
                  const std::string& message = {});
    // The same with an RangeError.
    void FailCallWithRangeError(const std::string& member, int occurrence);
    void ClearFailures();
    // Runs hook at each call, before the call does anything, on the calling thread: a test
    // can hold a call there, or report from it, as a slow Outlook would.
    void OnCall(std::function<void(const std::string& member, int occurrence)> hook);

    // Every call in order, as "Object.Member"; calls that failed are included.
    const std::vector<std::string>& Calls() const;
    int CallCount(const std::string& member) const;
    // The contact property reads in order.
    const std::vector<PropertyRead>& PropertyReads() const;
    // The same as (FullName, property name) pairs in UTF-8: "Ivan Petrov", "Email1Address".
    std::vector<std::pair<std::string, std::string>> PropertyReadNames() const;
    void ClearLog();
    // Logging is on from the start; long runs (benchmarks) turn it off. Calls are still
    // counted, so failures and CallCount keep working.
    void SetLogging(bool on);

    // The ids under which the fake serves a folder, found by its path of names from the
    // store's display name down ({u"Personal Folders", u"Contacts"}); empty when not found.
    std::u16string EntryIdOf(const std::vector<std::u16string>& path) const;
    std::u16string StoreIdOf(const std::u16string& storeDisplayName) const;

    const OutlookDescription& Description() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace outlook::fake
