#include "outlook/pst/PstOutlook.h"

#include "outlook/pst/Isolation.h"
#include "outlook/pst/PstFileReader.h"
#include "outlook/pst/PstSnapshot.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace outlook::pst {
namespace {

// What the reading process hands back: "S" and the payload, or "E", a result code
// (4 bytes, little-endian) and the reason.
std::string Success(std::string payload) {
    // In place: the payload is megabytes for large stores and has room to spare.
    payload.insert(payload.begin(), 'S');
    return payload;
}

std::string Failure(const OutlookError& e) {
    std::string out = "E";
    auto code = static_cast<std::uint32_t>(e.ResultCode());
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((code >> (8 * i)) & 0xFF));
    return out + e.what();
}

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// Checks what can be checked without parsing: existence, access, and the magic bytes
// of a personal store (PST) or an offline store (OST). Personal address books share
// the first magic but hold no folders.
void CheckFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw OutlookError("The Outlook data file " + Quoted(path) + " does not exist.",
                               hresult::STG_E_FILENOTFOUND_);
        throw OutlookError("The Outlook data file " + Quoted(path) + " cannot be opened: " + std::strerror(errno) + ".",
                           hresult::STG_E_ACCESSDENIED_);
    }
    if (S_ISDIR(st.st_mode))
        throw OutlookError(Quoted(path) + " is a folder, not an Outlook data file.", hresult::E_INVALIDARG_);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw OutlookError("The Outlook data file " + Quoted(path) + " cannot be opened: " + std::strerror(errno) + ".",
                           hresult::STG_E_ACCESSDENIED_);
    char head[10] = {};
    in.read(head, sizeof head);
    if (in.gcount() != sizeof head || std::memcmp(head, "!BDN", 4) != 0 ||
        (std::memcmp(head + 8, "SM", 2) != 0 && std::memcmp(head + 8, "SO", 2) != 0))
        throw OutlookError(Quoted(path) + " is not an Outlook data file.", hresult::MAPI_E_CORRUPT_DATA_);
}

// Runs a read in the isolated process and returns its payload, or raises the error
// it reported, naming the file.
std::string ReadIsolated(const std::string& path, const std::function<std::string()>& read,
                         std::chrono::milliseconds timeout) {
    IsolatedOutcome outcome = RunIsolated(
        [&]() -> std::string {
            try {
                return Success(read());
            } catch (const OutlookError& e) {
                return Failure(e);
            } catch (const std::bad_alloc&) {
                return Failure(OutlookError("it needs more memory than there is", hresult::E_OUTOFMEMORY_));
            } catch (const std::exception& e) {
                return Failure(OutlookError(e.what(), hresult::E_FAIL_));
            }
        },
        timeout);
    const std::string prefix = "The Outlook data file " + Quoted(path) + " is damaged: ";
    switch (outcome.Status) {
    case IsolatedOutcome::Kind::TimedOut:
        throw OutlookError(prefix + "reading it does not end (" + outcome.Detail + ").", hresult::MAPI_E_CORRUPT_DATA_);
    case IsolatedOutcome::Kind::Crashed:
        throw OutlookError(prefix + "its reader failed (" + outcome.Detail + ").", hresult::MAPI_E_CORRUPT_DATA_);
    case IsolatedOutcome::Kind::Finished:
        break;
    }
    const std::string& out = outcome.Output;
    if (!out.empty() && out[0] == 'S')
        return out.substr(1);
    if (out.size() >= 5 && out[0] == 'E') {
        std::uint32_t code = 0;
        for (int i = 0; i < 4; ++i)
            code |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(out[1 + static_cast<std::size_t>(i)]))
                    << (8 * i);
        throw OutlookError(prefix + out.substr(5) + ".", static_cast<std::int32_t>(code));
    }
    throw OutlookError(prefix + "its reader gave no answer.", hresult::MAPI_E_CORRUPT_DATA_);
}

constexpr Teardown ChildTeardown() {
    return kWorkRunsInChildProcess ? Teardown::LeaveToProcessExit : Teardown::Release;
}

std::u16string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    std::u16string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

struct Store {
    std::string Path;
    StoreSnapshot Snapshot;
    std::u16string StoreId;
    std::vector<std::uint8_t> ProviderId; // flags and record key, the head of every entry id
    std::chrono::milliseconds Timeout;

    Store(std::string path, StoreSnapshot snapshot, std::chrono::milliseconds timeout)
        : Path(std::move(path)), Snapshot(std::move(snapshot)), Timeout(timeout) {
        ProviderId.assign(4, 0);
        std::vector<std::uint8_t> key = Snapshot.RecordKey;
        key.resize(16, 0);
        ProviderId.insert(ProviderId.end(), key.begin(), key.end());
        // Two copies of one file share a record key; the path keeps their ids apart.
        std::vector<std::uint8_t> id = ProviderId;
        id.insert(id.end(), Path.begin(), Path.end());
        StoreId = Hex(id);
    }

    std::u16string EntryIdOf(const SnapshotFolder& folder) const {
        std::vector<std::uint8_t> id = ProviderId;
        for (int i = 0; i < 4; ++i)
            id.push_back(static_cast<std::uint8_t>((folder.Nid >> (8 * i)) & 0xFF));
        return Hex(id);
    }

    void EnsureItems(SnapshotFolder& folder) {
        if (folder.ItemsRead)
            return;
        const std::string path = Path;
        const std::uint32_t nid = folder.Nid;
        std::string bytes = ReadIsolated(
            path, [path, nid] { return ReadFolderItems(path, nid, ChildTeardown()); }, Timeout);
        folder.Items = DecodeItems(bytes);
        folder.ItemsRead = true;
    }
};

class PstContact : public ContactItem {
public:
    PstContact(std::shared_ptr<Store> store, const SnapshotItem* item) : store_(std::move(store)), item_(item) {}
    std::u16string Get(ContactProperty property) override { return std::u16string(item_->Get(property)); }

private:
    std::shared_ptr<Store> store_;
    const SnapshotItem* item_;
};

class PstItem : public OutlookItem {
public:
    PstItem(std::shared_ptr<Store> store, const SnapshotItem* item) : store_(std::move(store)), item_(item) {}
    std::unique_ptr<ContactItem> QueryContact() override {
        if (!item_->IsContact)
            return nullptr;
        return std::make_unique<PstContact>(store_, item_);
    }

private:
    std::shared_ptr<Store> store_;
    const SnapshotItem* item_;
};

class PstItems : public OutlookItems {
public:
    PstItems(std::shared_ptr<Store> store, const SnapshotFolder* folder) : store_(std::move(store)), folder_(folder) {}
    std::unique_ptr<OutlookItem> GetFirst() override {
        next_ = 0;
        return GetNext();
    }
    std::unique_ptr<OutlookItem> GetNext() override {
        if (next_ >= folder_->Items.size())
            return nullptr;
        return std::make_unique<PstItem>(store_, &folder_->Items[next_++]);
    }
    std::int32_t Count() override { return static_cast<std::int32_t>(folder_->Items.size()); }

private:
    std::shared_ptr<Store> store_;
    const SnapshotFolder* folder_;
    std::size_t next_ = 0;
};

class PstFolder : public MAPIFolder {
public:
    PstFolder(std::shared_ptr<Store> store, SnapshotFolder* folder, bool isStoreRoot)
        : store_(std::move(store)), folder_(folder), isStoreRoot_(isStoreRoot) {}
    std::int32_t DefaultItemType() override {
        return DefaultItemTypeForContainerClass(Narrow(folder_->ContainerClass));
    }
    std::u16string EntryID() override { return store_->EntryIdOf(*folder_); }
    std::u16string StoreID() override { return store_->StoreId; }
    std::u16string Name() override { return isStoreRoot_ ? store_->Snapshot.DisplayName : folder_->Name; }
    std::unique_ptr<OutlookFolders> Folders() override;
    std::unique_ptr<OutlookItems> Items() override {
        store_->EnsureItems(*folder_);
        return std::make_unique<PstItems>(store_, folder_);
    }

private:
    std::shared_ptr<Store> store_;
    SnapshotFolder* folder_;
    bool isStoreRoot_;
};

class PstSubfolders : public OutlookFolders {
public:
    PstSubfolders(std::shared_ptr<Store> store, SnapshotFolder* parent) : store_(std::move(store)), parent_(parent) {}
    std::unique_ptr<MAPIFolder> GetFirst() override {
        next_ = 0;
        return GetNext();
    }
    std::unique_ptr<MAPIFolder> GetNext() override {
        if (next_ >= parent_->Folders.size())
            return nullptr;
        return std::make_unique<PstFolder>(store_, &parent_->Folders[next_++], false);
    }
    std::int32_t Count() override { return static_cast<std::int32_t>(parent_->Folders.size()); }

private:
    std::shared_ptr<Store> store_;
    SnapshotFolder* parent_;
    std::size_t next_ = 0;
};

std::unique_ptr<OutlookFolders> PstFolder::Folders() {
    return std::make_unique<PstSubfolders>(store_, folder_);
}

class StoreRoots : public OutlookFolders {
public:
    explicit StoreRoots(std::vector<std::shared_ptr<Store>> stores) : stores_(std::move(stores)) {}
    std::unique_ptr<MAPIFolder> GetFirst() override {
        next_ = 0;
        return GetNext();
    }
    std::unique_ptr<MAPIFolder> GetNext() override {
        if (next_ >= stores_.size())
            return nullptr;
        auto& store = stores_[next_++];
        return std::make_unique<PstFolder>(store, &store->Snapshot.Root, true);
    }
    std::int32_t Count() override { return static_cast<std::int32_t>(stores_.size()); }

private:
    std::vector<std::shared_ptr<Store>> stores_;
    std::size_t next_ = 0;
};

SnapshotFolder* FindFolder(const Store& store, SnapshotFolder& folder, const std::u16string& entryId) {
    if (store.EntryIdOf(folder) == entryId)
        return &folder;
    for (SnapshotFolder& sub : folder.Folders)
        if (SnapshotFolder* found = FindFolder(store, sub, entryId))
            return found;
    return nullptr;
}

class PstNameSpace : public NameSpace {
public:
    explicit PstNameSpace(std::vector<std::shared_ptr<Store>> stores) : stores_(std::move(stores)) {}
    std::unique_ptr<OutlookFolders> Folders() override { return std::make_unique<StoreRoots>(stores_); }
    std::unique_ptr<MAPIFolder> GetFolderFromID(const std::u16string& entryId, const std::u16string& storeId) override {
        for (auto& store : stores_) {
            if (store->StoreId != storeId)
                continue;
            if (SnapshotFolder* folder = FindFolder(*store, store->Snapshot.Root, entryId))
                return std::make_unique<PstFolder>(store, folder, folder == &store->Snapshot.Root);
        }
        return nullptr;
    }

private:
    std::vector<std::shared_ptr<Store>> stores_;
};

} // namespace

std::shared_ptr<NameSpace> OpenPstStore(const std::string& path, const PstOptions& options,
                                        [[maybe_unused]] const Warn& warn) {
    CheckFile(path);
    std::string bytes = ReadIsolated(
        path, [path] { return ReadStore(path, ChildTeardown()); }, options.ReadTimeout);
    auto store = std::make_shared<Store>(path, DecodeSnapshot(bytes), options.ReadTimeout);
    return std::make_shared<PstNameSpace>(std::vector<std::shared_ptr<Store>>{std::move(store)});
}

std::unique_ptr<OutlookApplication> MakePstApplication(std::vector<std::string> paths) {
    return MakePstApplication(std::move(paths), PstOptions{});
}

std::unique_ptr<OutlookApplication> MakePstApplication(std::vector<std::string> paths, PstOptions options) {
    return std::make_unique<DataFileApplication>(
        std::move(paths),
        [options](const std::string& path, const Warn& warn) { return OpenPstStore(path, options, warn); });
}

} // namespace outlook::pst
