/*
 * Serves an in-memory object model from a description. Construction walks the stores once and
 * indexes every folder with its ids in one shared State; the folder, item and contact wrappers
 * made on request hold a shared pointer to that State and references into it. The object-model
 * methods, except Connected, pass through State::Call, which logs, counts, runs the hook and may
 * throw before an answer is produced. Session needs an earlier Connect. Rules, hook and logging
 * live in State too, so a change reaches wrappers already handed out.
 */
#include "fake/FakeOutlook.h"

#include "outlook/CodePage.h"

#include <optional>

#include <array>
#include <cstdio>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>

namespace outlook::fake {

namespace {

// Ids look like Outlook's: upper-case hexadecimal. They encode the store's position and
// the folder's path of positions, so they stay the same from one load to the next.
std::u16string Hex(const std::vector<std::uint32_t>& words, const char* tag) {
    // Eight zeros, the tag, then eight digits for each word: {0, 2} with tag 464F4C44 gives
    // 00000000464F4C440000000000000002. The fixed width keeps paths apart, since {1, 2} and {18}
    // could otherwise run into the same digits.
    std::string text = "00000000";
    text += tag;
    for (const std::uint32_t word : words) {
        char buffer[9];
        std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(word));
        text += buffer;
    }
    return Utf8ToUtf16(text);
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds only A to Z, so the result does not depend on the locale and bytes outside ASCII
        // must match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Outlook answers the contact query for "IPM.Contact" and its sub-classes, whatever
// their letter case, and for nothing else (distribution lists are "IPM.DistList").
bool IsContactClass(std::string_view messageClass) {
    constexpr std::string_view base = "IPM.Contact";
    // The length test comes first so that neither substr nor the index can run past the end.
    // "ipm.contact.Custom" passes because a dot stands at index 11, while "IPM.Contacts" fails
    // there on its "s".
    return messageClass.size() >= base.size() && EqualsIgnoringAsciiCase(messageClass.substr(0, base.size()), base) &&
           (messageClass.size() == base.size() || messageClass[base.size()] == '.');
}

// Members are counted and logged by number; the names are only for the log and for
// the tests that ask for a member by name.
enum Member : int {
    kApplicationConnect,
    kApplicationSession,
    kApplicationDisconnect,
    kNameSpaceFolders,
    kNameSpaceGetFolderFromID,
    kFoldersGetFirst,
    kFoldersGetNext,
    kFoldersCount,
    kMAPIFolderDefaultItemType,
    kMAPIFolderEntryID,
    kMAPIFolderStoreID,
    kMAPIFolderName,
    kMAPIFolderFolders,
    kMAPIFolderItems,
    kItemsGetFirst,
    kItemsGetNext,
    kItemsCount,
    kItemQueryContact,
    // Must stay last: its value, 18, is both the number of fixed members and the number of the
    // first contact property. Property p is member 18 + p.
    kContactItemFirst, // then one per ContactProperty
};
constexpr int kMemberCount = kContactItemFirst + kContactPropertyCount;

// In the order of Member.
constexpr const char* kObjectMemberNames[] = {
    "Application.Connect",
    "Application.Session",
    "Application.Disconnect",
    "NameSpace.Folders",
    "NameSpace.GetFolderFromID",
    "Folders.GetFirst",
    "Folders.GetNext",
    "Folders.Count",
    "MAPIFolder.DefaultItemType",
    "MAPIFolder.EntryID",
    "MAPIFolder.StoreID",
    "MAPIFolder.Name",
    "MAPIFolder.Folders",
    "MAPIFolder.Items",
    "Items.GetFirst",
    "Items.GetNext",
    "Items.Count",
    "Item.QueryContact",
};
// This catches a name added or dropped on one side only. Two names in the wrong order still
// compile, and calls would then be logged and failed under each other's name.
static_assert(std::size(kObjectMemberNames) == kContactItemFirst);

const std::vector<std::string>& MemberNames() {
    // Built once, at first use. A name's index is its member number, so the property names have to
    // follow the fixed ones in ContactProperty order.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all(std::begin(kObjectMemberNames), std::end(kObjectMemberNames));
        for (int p = 0; p < kContactPropertyCount; ++p) {
            all.push_back(std::string("ContactItem.") + ContactPropertyName(static_cast<ContactProperty>(p)));
        }
        return all;
    }();
    return names;
}

int MemberId(const std::string& name) {
    const std::vector<std::string>& names = MemberNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            return static_cast<int>(i);
        }
    }
    // A misspelt member would make a failure that never fires and a test that proves nothing.
    throw std::invalid_argument("FakeOutlook: no member named \"" + name + "\"");
}

// One folder as served. The name is stored apart from the description because a store's root goes
// by the store's display name, and the raw pointers lead into State's own description and entries,
// so an entry is valid only as long as its State.
struct FolderEntry {
    const FolderDescription* folder = nullptr;
    std::u16string name;
    std::u16string entryId;
    std::u16string storeId;
    std::vector<const FolderEntry*> children;
};

} // namespace

// Shared by the fake and every wrapper it hands out, so a folder or contact stays usable after the
// FakeOutlook object itself is gone. Once the entries are built the description must not be
// replaced or altered, since they hold addresses inside it.
struct FakeOutlook::State {
    OutlookDescription description;
    // A deque leaves existing elements where they are on push_back. AddEntry relies on that, as it
    // keeps a reference to the parent's entry while the recursion appends the children.
    std::deque<FolderEntry> entries; // stable addresses
    std::vector<const FolderEntry*> roots;
    std::map<std::u16string, const FolderEntry*> byEntryId;

    bool connected = false;
    bool logging = true;
    std::vector<std::string> calls;
    // Indexed by member number. Neither ClearLog nor ClearFailures resets these, so occurrence
    // numbers run on over the whole life of the fake.
    std::array<int, kMemberCount> counts{};
    std::vector<PropertyRead> reads;
    struct Rule {
        int member;
        int occurrence;
        Failure failure;
    };
    // Checked in the order they were added, and the first match throws; a later rule for the same
    // call is then not reached.
    std::vector<Rule> rules;
    std::function<void(const std::string&, int)> hook;

    const FolderEntry* AddEntry(const FolderDescription& folder, const std::u16string& name,
                                const std::u16string& storeId, std::vector<std::uint32_t>& position) {
        // The position holds the store's index followed by the child index at each level: {0, 0,
        // 1} is the second child of the first folder below the root of store 0. It is distinct for
        // each folder, which makes the entry id unique.
        entries.push_back(FolderEntry{&folder, name, Hex(position, "464F4C44"), storeId, {}});
        FolderEntry& entry = entries.back();
        byEntryId.emplace(entry.entryId, &entry);
        for (std::size_t i = 0; i < folder.Folders.size(); ++i) {
            position.push_back(static_cast<std::uint32_t>(i));
            entry.children.push_back(AddEntry(folder.Folders[i], folder.Folders[i].Name, storeId, position));
            // Restores the caller's path, so the next sibling starts from the same prefix.
            position.pop_back();
        }
        return &entry;
    }

    // Logs the call and raises what it was told to raise for it.
    void Call(int member) {
        if (logging) {
            calls.push_back(MemberNames()[static_cast<std::size_t>(member)]);
        }
        // Counted before the hook and the rules, so the first call is occurrence 1 and a failing
        // call counts as well. A count is thus at least 1 and cannot be mistaken for kAlways,
        // which is 0.
        const int count = ++counts[static_cast<std::size_t>(member)];
        // Runs before the rules are looked at, so a failure that the hook adds or clears already
        // affects this very call.
        if (hook)
            hook(MemberNames()[static_cast<std::size_t>(member)], count);
        for (const Rule& rule : rules) {
            if (rule.member != member || (rule.occurrence != kAlways && rule.occurrence != count)) {
                continue;
            }
            if (rule.failure.kind == Failure::Kind::Range) {
                throw RangeError(rule.failure.message.empty() ? "Range check error" : rule.failure.message);
            }
            std::string message = rule.failure.message;
            if (message.empty()) {
                char code[16];
                // The cast to unsigned prints a negative result code in its usual form:
                // -2147467259 appears as 0x80004005.
                std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(rule.failure.resultCode));
                message = "Outlook call " + MemberNames()[static_cast<std::size_t>(member)] + " failed (" + code + ")";
            }
            throw OutlookError(message, rule.failure.resultCode);
        }
    }
};

namespace {

using State = FakeOutlook::State;

// Holds references to the item and folder instead of copies; state_ is what keeps both alive, so
// it must be held as long as they are. The other wrappers follow the same pattern.
class FakeContact : public ContactItem {
public:
    FakeContact(std::shared_ptr<State> state, const ItemDescription& item, const FolderEntry& folder, int index)
        : state_(std::move(state)), item_(item), folder_(folder), index_(index) {}

    std::u16string Get(ContactProperty property) override {
        const std::u16string* fullName = item_.Find(ContactProperty::FullName);
        // Recorded before Call, so a read that is told to fail still appears among the property
        // reads.
        if (state_->logging) {
            state_->reads.push_back(
                PropertyRead{fullName ? *fullName : std::u16string(), property, folder_.name, index_});
        }
        state_->Call(kContactItemFirst + static_cast<int>(property));
        const std::u16string* value = item_.Find(property);
        // A property the description does not give reads as an empty string, not as an error.
        return value ? *value : std::u16string();
    }

private:
    std::shared_ptr<State> state_;
    const ItemDescription& item_;
    const FolderEntry& folder_;
    int index_;
};

class FakeItem : public OutlookItem {
public:
    FakeItem(std::shared_ptr<State> state, const ItemDescription& item, const FolderEntry& folder, int index)
        : state_(std::move(state)), item_(item), folder_(folder), index_(index) {}

    std::unique_ptr<ContactItem> QueryContact() override {
        state_->Call(kItemQueryContact);
        // Items of another class give null, but the query has been logged and counted by then.
        if (!IsContactClass(item_.MessageClass)) {
            return nullptr;
        }
        return std::make_unique<FakeContact>(state_, item_, folder_, index_);
    }

private:
    std::shared_ptr<State> state_;
    const ItemDescription& item_;
    const FolderEntry& folder_;
    int index_;
};

// A cursor as Outlook's collections have one: GetFirst restarts, GetNext moves on (and
// starts at the first element when GetFirst was never called).
class Cursor {
public:
    explicit Cursor(std::size_t size) : size_(size) {}
    std::optional<std::size_t> First() {
        next_ = 0;
        return Next();
    }
    std::optional<std::size_t> Next() {
        // Past the end the position stays put, so further calls keep answering nothing until First
        // is called. With two elements the answers are 0, 1, none, none.
        if (next_ >= size_) {
            return std::nullopt;
        }
        return next_++;
    }

private:
    std::size_t size_;
    std::size_t next_ = 0;
};

class FakeItems : public OutlookItems {
public:
    FakeItems(std::shared_ptr<State> state, const FolderEntry& folder) : state_(std::move(state)), folder_(folder) {
        // Associated (hidden) contents are not part of a folder's Items.
        for (std::size_t i = 0; i < folder.folder->Items.size(); ++i) {
            if (!folder.folder->Items[i].Associated) {
                visible_.push_back(i);
            }
        }
        // Set here because the number of visible items is known only after the loop.
        cursor_ = Cursor(visible_.size());
    }

    std::unique_ptr<OutlookItem> GetFirst() override {
        state_->Call(kItemsGetFirst);
        return Make(cursor_.First());
    }
    std::unique_ptr<OutlookItem> GetNext() override {
        // Call may throw before the cursor moves, so after a failed GetNext the next attempt
        // returns the item the failed one would have returned.
        state_->Call(kItemsGetNext);
        return Make(cursor_.Next());
    }
    std::int32_t Count() override {
        state_->Call(kItemsCount);
        return static_cast<std::int32_t>(visible_.size());
    }

private:
    std::unique_ptr<OutlookItem> Make(std::optional<std::size_t> at) {
        if (!at) {
            return nullptr;
        }
        // Translates the cursor's position into the place in the description. With items 0 and 2
        // visible and 1 associated, the second item handed out has index 2, and that is the
        // ItemIndex its property reads carry.
        const std::size_t index = visible_[*at];
        return std::make_unique<FakeItem>(state_, folder_.folder->Items[index], folder_, static_cast<int>(index));
    }

    std::shared_ptr<State> state_;
    const FolderEntry& folder_;
    std::vector<std::size_t> visible_;
    Cursor cursor_{0};
};

class FakeFolders;

class FakeFolder : public MAPIFolder {
public:
    FakeFolder(std::shared_ptr<State> state, const FolderEntry& entry) : state_(std::move(state)), entry_(entry) {}

    std::int32_t DefaultItemType() override {
        state_->Call(kMAPIFolderDefaultItemType);
        return DefaultItemTypeForContainerClass(entry_.folder->ContainerClass);
    }
    std::u16string EntryID() override {
        state_->Call(kMAPIFolderEntryID);
        return entry_.entryId;
    }
    std::u16string StoreID() override {
        state_->Call(kMAPIFolderStoreID);
        return entry_.storeId;
    }
    std::u16string Name() override {
        state_->Call(kMAPIFolderName);
        return entry_.name;
    }
    // Defined further down, because it creates a FakeFolders, which is still incomplete here.
    std::unique_ptr<OutlookFolders> Folders() override;
    std::unique_ptr<OutlookItems> Items() override {
        state_->Call(kMAPIFolderItems);
        // Each call gives a new collection with its own cursor, so GetFirst and GetNext must be
        // called on the same object to walk the folder.
        return std::make_unique<FakeItems>(state_, entry_);
    }

private:
    std::shared_ptr<State> state_;
    const FolderEntry& entry_;
};

class FakeFolders : public OutlookFolders {
public:
    FakeFolders(std::shared_ptr<State> state, const std::vector<const FolderEntry*>& folders)
        : state_(std::move(state)), folders_(folders), cursor_(folders.size()) {}

    std::unique_ptr<MAPIFolder> GetFirst() override {
        state_->Call(kFoldersGetFirst);
        return Make(cursor_.First());
    }
    std::unique_ptr<MAPIFolder> GetNext() override {
        state_->Call(kFoldersGetNext);
        return Make(cursor_.Next());
    }
    std::int32_t Count() override {
        state_->Call(kFoldersCount);
        return static_cast<std::int32_t>(folders_.size());
    }

private:
    std::unique_ptr<MAPIFolder> Make(std::optional<std::size_t> at) {
        return at ? std::make_unique<FakeFolder>(state_, *folders_[*at]) : nullptr;
    }

    std::shared_ptr<State> state_;
    // Refers to the roots or to an entry's children inside State, kept alive by state_.
    const std::vector<const FolderEntry*>& folders_;
    Cursor cursor_;
};

std::unique_ptr<OutlookFolders> FakeFolder::Folders() {
    state_->Call(kMAPIFolderFolders);
    return std::make_unique<FakeFolders>(state_, entry_.children);
}

class FakeNameSpace : public NameSpace {
public:
    explicit FakeNameSpace(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::unique_ptr<OutlookFolders> Folders() override {
        state_->Call(kNameSpaceFolders);
        return std::make_unique<FakeFolders>(state_, state_->roots);
    }
    std::unique_ptr<MAPIFolder> GetFolderFromID(const std::u16string& entryId, const std::u16string& storeId) override {
        state_->Call(kNameSpaceGetFolderFromID);
        const auto found = state_->byEntryId.find(entryId);
        // Both ids have to fit: a known entry id paired with another store's id gives null, just
        // as an unknown one does.
        if (found == state_->byEntryId.end() || found->second->storeId != storeId) {
            return nullptr;
        }
        return std::make_unique<FakeFolder>(state_, *found->second);
    }

private:
    std::shared_ptr<State> state_;
};

} // namespace

FakeOutlook::FakeOutlook(OutlookDescription description) : state_(std::make_shared<State>()) {
    // The description has to be in its final place before the first AddEntry, since the entries
    // point into it.
    state_->description = std::move(description);
    const auto& stores = state_->description.Stores;
    for (std::size_t s = 0; s < stores.size(); ++s) {
        const std::u16string storeId = Hex({static_cast<std::uint32_t>(s)}, "53544F52");
        // The root's path is the store's index alone, so its entry id differs from the store id
        // only in the tag.
        std::vector<std::uint32_t> position{static_cast<std::uint32_t>(s)};
        state_->roots.push_back(state_->AddEntry(stores[s].Root, stores[s].DisplayName, storeId, position));
    }
}

std::unique_ptr<FakeOutlook> FakeOutlook::Load(const std::string& descriptionPath) {
    return std::make_unique<FakeOutlook>(LoadOutlookDescription(descriptionPath));
}

FakeOutlook::~FakeOutlook() = default;

void FakeOutlook::Connect() {
    state_->Call(kApplicationConnect);
    // Reached only when Call did not throw, so a Connect told to fail leaves the fake unconnected.
    state_->connected = true;
}

bool FakeOutlook::Connected() const {
    return state_->connected;
}

std::shared_ptr<NameSpace> FakeOutlook::Session() {
    state_->Call(kApplicationSession);
    // The connection is checked only here; a name space or folder obtained earlier keeps answering
    // after Disconnect. A failure rule for this call takes precedence over the check.
    if (!state_->connected) {
        throw OutlookError("Outlook is not connected", hresult::E_FAIL_);
    }
    return std::make_shared<FakeNameSpace>(state_);
}

void FakeOutlook::Disconnect() {
    state_->Call(kApplicationDisconnect);
    state_->connected = false;
}

void FakeOutlook::FailCall(const std::string& member, int occurrence, std::int32_t resultCode,
                           const std::string& message) {
    // The name is resolved at once, so a misspelling throws here and not during the run.
    // Occurrences include calls already made: after two calls, 3 means the next one and 2 can no
    // longer match.
    state_->rules.push_back({MemberId(member), occurrence, Failure{Failure::Kind::Outlook, resultCode, message}});
}

void FakeOutlook::FailCallWithRangeError(const std::string& member, int occurrence) {
    // For this kind Call ignores the result code, and the empty message becomes "Range check
    // error".
    state_->rules.push_back({MemberId(member), occurrence, Failure{Failure::Kind::Range, 0, {}}});
}

void FakeOutlook::ClearFailures() {
    state_->rules.clear();
}

void FakeOutlook::OnCall(std::function<void(const std::string& member, int occurrence)> hook) {
    // An empty function removes the hook, as Call tests it before use.
    state_->hook = std::move(hook);
}

const std::vector<std::string>& FakeOutlook::Calls() const {
    return state_->calls;
}

int FakeOutlook::CallCount(const std::string& member) const {
    return state_->counts[static_cast<std::size_t>(MemberId(member))];
}

const std::vector<PropertyRead>& FakeOutlook::PropertyReads() const {
    return state_->reads;
}

std::vector<std::pair<std::string, std::string>> FakeOutlook::PropertyReadNames() const {
    std::vector<std::pair<std::string, std::string>> names;
    names.reserve(state_->reads.size());
    for (const PropertyRead& read : state_->reads) {
        names.emplace_back(Utf16ToUtf8(read.FullName), ContactPropertyName(read.Property));
    }
    return names;
}

void FakeOutlook::SetLogging(bool on) {
    state_->logging = on;
}

void FakeOutlook::ClearLog() {
    // Only the two logs are emptied; CallCount and the numbering for failures go on.
    state_->calls.clear();
    state_->reads.clear();
}

std::u16string FakeOutlook::EntryIdOf(const std::vector<std::u16string>& path) const {
    // Goes down one level for each name, with exact comparison, and takes the first of siblings
    // that share a name. It reads the entries directly, so it leaves no trace in the log or
    // counts. An empty path gives an empty id.
    const std::vector<const FolderEntry*>* level = &state_->roots;
    const FolderEntry* found = nullptr;
    for (const std::u16string& name : path) {
        found = nullptr;
        for (const FolderEntry* entry : *level) {
            if (entry->name == name) {
                found = entry;
                break;
            }
        }
        if (!found) {
            return {};
        }
        level = &found->children;
    }
    return found ? found->entryId : std::u16string();
}

std::u16string FakeOutlook::StoreIdOf(const std::u16string& storeDisplayName) const {
    for (const FolderEntry* root : state_->roots) {
        if (root->name == storeDisplayName) {
            return root->storeId;
        }
    }
    return {};
}

const OutlookDescription& FakeOutlook::Description() const {
    return state_->description;
}

} // namespace outlook::fake
