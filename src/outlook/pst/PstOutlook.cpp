#include "outlook/pst/PstOutlook.h"

#include "outlook/ReadingWatch.h"

#include "outlook/CodePage.h"
#include "outlook/pst/PstSnapshot.h"
#include "outlook/pst/ReaderProcess.h"
#include "platform/SystemText.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace outlook::pst {
namespace {

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

std::string Quoted(const std::filesystem::path& path) {
    return Quoted(platform::PathText(path));
}

// Checks what can be checked without parsing: existence, access, and the magic bytes
// of a personal store (PST) or an offline store (OST). Personal address books share
// the first magic but hold no folders.
void CheckFile(const std::filesystem::path& path) {
#ifdef _WIN32
    // The wide call as the runtime's stat makes it, which takes a name ending in a
    // separator for the folder it names.
    std::wstring name = path.native();
    while (name.size() > 1 && (name.back() == L'\\' || name.back() == L'/') && !(name.size() == 3 && name[1] == L':'))
        name.pop_back();
    struct _stat64 st {};
    if (::_wstat64(name.c_str(), &st) != 0) {
#else
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
#endif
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

// MAPI_E_TIMEOUT: the reader stopped moving; the file may well be healthy.
constexpr std::int32_t kReaderTimedOut = static_cast<std::int32_t>(0x80040401u);

// Runs the reader program on the file and returns its answer, or raises the error it
// reported or met, naming the file.
std::string Duration(std::chrono::milliseconds d) {
    return d.count() % 1000 == 0 ? std::to_string(d.count() / 1000) + " s" : std::to_string(d.count()) + " ms";
}

std::string ReadWithReader(const std::filesystem::path& path, const PstOptions& options, const std::string& mode,
                           const std::vector<std::string>& more = {}) {
    const std::string cannot = "The Outlook data file " + Quoted(path) + " could not be read: ";
    const std::string program = options.ReaderProgram.empty() ? FindReaderProgram() : options.ReaderProgram;
    if (program.empty())
        throw OutlookError(cannot + "its reader " + kReaderProgramName + " is not installed beside this program.",
                           hresult::E_FAIL_);
    std::vector<std::filesystem::path> arguments{mode, path};
    arguments.insert(arguments.end(), more.begin(), more.end());
    const ReadingWatch* watch = CurrentReadingWatch();
    std::function<void(std::uint64_t)> progress;
    if (watch != nullptr && watch->Progress)
        progress = [watch, &path](std::uint64_t done) { watch->Progress(path, done); };
    ReaderOutcome outcome =
        RunReader(program, arguments, options.ReadTimeout, progress, watch != nullptr ? watch->Stop : nullptr);
    const std::string damaged = "The Outlook data file " + Quoted(path) + " is damaged: ";
    switch (outcome.Status) {
    case ReaderOutcome::Kind::Answered:
        return std::move(outcome.Answer);
    case ReaderOutcome::Kind::Failed:
        throw OutlookError(damaged + outcome.Detail + ".", outcome.Code);
    case ReaderOutcome::Kind::NotStarted:
        throw OutlookError(cannot + "its reader " + Quoted(program) + " could not be started (" + outcome.Detail + ").",
                           hresult::E_FAIL_);
    case ReaderOutcome::Kind::StoppedMoving:
        throw OutlookError(cannot + "its reader stopped responding (no progress for " + Duration(options.ReadTimeout) +
                               ").",
                           kReaderTimedOut);
    case ReaderOutcome::Kind::Stopped:
        throw OutlookError(cannot + "the reading was stopped.", hresult::E_ABORT_);
    case ReaderOutcome::Kind::Ended:
        break;
    }
    throw OutlookError(damaged + "its reader failed (" + outcome.Detail + ").", hresult::MAPI_E_CORRUPT_DATA_);
}

// The sentence for a folder whose own list of items could not be read.
std::string FolderItemsLeftOut(const std::u16string& folder, const std::string& path) {
    return "The items of the folder " + Quoted(Utf16ToUtf8(folder)) + " in " + Quoted(path) +
           " could not be read and were left out.";
}

std::u16string Hex(const std::vector<std::uint8_t>& bytes) {
    return HexOf(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// One opened data file: its snapshot, and the means to read more of it and to report.
struct Store {
    std::filesystem::path File;
    std::string Path; // the file as messages name it
    StoreSnapshot Snapshot;
    std::u16string StoreId;
    std::vector<std::uint8_t> ProviderId; // flags and record key, the head of every entry id
    PstOptions Options;
    Warn Warning;

    Store(std::filesystem::path file, StoreSnapshot snapshot, PstOptions options, Warn warn)
        : File(std::move(file)), Path(platform::PathText(File)), Snapshot(std::move(snapshot)),
          Options(std::move(options)), Warning(std::move(warn)) {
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
        FolderItems read = DecodeItems(ReadWithReader(File, Options, "items", {std::to_string(folder.Nid)}));
        folder.Items = std::move(read.Items);
        folder.SkippedItems = read.SkippedItems;
        folder.ItemsUnreadable = read.ItemsUnreadable;
        folder.ItemsRead = true;
        if (folder.SkippedItems != 0)
            Tell(ItemsLeftOut(folder.SkippedItems, Path));
        if (folder.ItemsUnreadable)
            Tell(FolderItemsLeftOut(folder.Name, Path));
    }

    // What the first read left out, in one sentence per kind.
    void TellWhatWasLeftOut() {
        std::uint64_t items = 0;
        std::vector<const SnapshotFolder*> unreadable;
        Sum(Snapshot.Root, items, unreadable);
        if (items != 0)
            Tell(ItemsLeftOut(items, Path));
        for (const SnapshotFolder* f : unreadable)
            Tell(FolderItemsLeftOut(f == &Snapshot.Root ? Snapshot.DisplayName : f->Name, Path));
        if (Snapshot.SkippedFolders != 0)
            Tell(FoldersLeftOut(Snapshot.SkippedFolders, Path));
    }

private:
    static void Sum(const SnapshotFolder& f, std::uint64_t& items, std::vector<const SnapshotFolder*>& unreadable) {
        items += f.SkippedItems;
        if (f.ItemsUnreadable)
            unreadable.push_back(&f);
        for (const SnapshotFolder& sub : f.Folders)
            Sum(sub, items, unreadable);
    }
    void Tell(const std::string& sentence) const {
        if (Warning)
            Warning(sentence);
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

// The one root folder of a file's store.
class StoreRoot : public OutlookFolders {
public:
    explicit StoreRoot(std::shared_ptr<Store> store) : store_(std::move(store)) {}
    std::unique_ptr<MAPIFolder> GetFirst() override {
        given_ = false;
        return GetNext();
    }
    std::unique_ptr<MAPIFolder> GetNext() override {
        if (given_)
            return nullptr;
        given_ = true;
        return std::make_unique<PstFolder>(store_, &store_->Snapshot.Root, true);
    }
    std::int32_t Count() override { return 1; }

private:
    std::shared_ptr<Store> store_;
    bool given_ = false;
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
    explicit PstNameSpace(std::shared_ptr<Store> store) : store_(std::move(store)) {}
    std::unique_ptr<OutlookFolders> Folders() override { return std::make_unique<StoreRoot>(store_); }
    std::unique_ptr<MAPIFolder> GetFolderFromID(const std::u16string& entryId, const std::u16string& storeId) override {
        if (store_->StoreId != storeId)
            return nullptr;
        if (SnapshotFolder* folder = FindFolder(*store_, store_->Snapshot.Root, entryId))
            return std::make_unique<PstFolder>(store_, folder, folder == &store_->Snapshot.Root);
        return nullptr;
    }

private:
    std::shared_ptr<Store> store_;
};

} // namespace

std::shared_ptr<NameSpace> OpenPstStore(const std::filesystem::path& path, const PstOptions& options,
                                        const Warn& warn) {
    CheckFile(path);
    auto store = std::make_shared<Store>(path, DecodeSnapshot(ReadWithReader(path, options, "store")), options, warn);
    store->TellWhatWasLeftOut();
    return std::make_shared<PstNameSpace>(std::move(store));
}

std::unique_ptr<OutlookApplication> MakePstApplication(std::vector<std::filesystem::path> paths) {
    return MakePstApplication(std::move(paths), PstOptions{});
}

std::unique_ptr<OutlookApplication> MakePstApplication(std::vector<std::filesystem::path> paths, PstOptions options) {
    return std::make_unique<DataFileApplication>(
        std::move(paths),
        [options](const std::filesystem::path& path, const Warn& warn) { return OpenPstStore(path, options, warn); });
}

} // namespace outlook::pst
