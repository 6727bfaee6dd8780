#include "outlook/pst/PstFileReader.h"

#include "outlook/pst/AnsiText.h"
#include "outlook/pst/ContactProperties.h"
#include "outlook/pst/PstLayout.h"
#include "outlook/pst/PstLtp.h"
#include "outlook/pst/PstNdb.h"

#include <cstring>
#include <set>

namespace outlook::pst {
namespace {

using namespace layout;

// Folder nesting deeper than this is taken for a loop in a damaged file.
constexpr int kMaxFolderDepth = 300;

constexpr std::uint16_t kPtString8 = 0x001E;
constexpr std::uint16_t kPtUnicode = 0x001F;
constexpr std::uint16_t kPtLong = 0x0003;
constexpr std::uint16_t kPtBoolean = 0x000B;
constexpr std::uint16_t kPtBinary = 0x0102;

constexpr std::uint16_t kTagMessageClass = 0x001A;
constexpr std::uint16_t kTagRecordKey = 0x0FF9;
constexpr std::uint16_t kTagDisplayName = 0x3001;
constexpr std::uint16_t kTagContainerClass = 0x3613;
constexpr std::uint16_t kTagContentCount = 0x3602;
constexpr std::uint16_t kTagSubfolders = 0x360A;
constexpr std::uint16_t kTagIpmSubtreeEntryId = 0x35E0;
constexpr std::uint16_t kTagMessageCodepage = 0x3FFD;
constexpr std::uint16_t kTagNameidStreamGuid = 0x0002;
constexpr std::uint16_t kTagNameidStreamEntry = 0x0003;

[[noreturn]] void Damaged(const std::string& what, const std::exception* cause = nullptr) {
    std::string detail = what;
    if (cause != nullptr && *cause->what() != '\0')
        detail += std::string(" (") + cause->what() + ")";
    throw OutlookError(detail, hresult::MAPI_E_CORRUPT_DATA_);
}

std::uint32_t U32(const Bytes& b) {
    return b.size() < 4 ? 0 : pst::U32(b.data());
}

std::u16string TextOf(PropertyContext& pc, const PropertyValue& v, std::uint32_t codePage) {
    if (v.Type == kPtUnicode) {
        Bytes data = pc.Data(v);
        std::u16string text((data.size() + 1) / 2, u'\0');
        if (!data.empty())
            std::memcpy(text.data(), data.data(), data.size());
        while (!text.empty() && text.back() == u'\0')
            text.pop_back();
        return text;
    }
    if (v.Type == kPtString8) {
        Bytes data = pc.Data(v);
        while (!data.empty() && data.back() == 0)
            data.pop_back();
        return DecodeAnsi(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), codePage);
    }
    return {};
}

std::u16string TaggedText(PropertyContext& pc, std::uint16_t id, std::uint32_t codePage) {
    const PropertyValue* v = pc.Find(id);
    return v != nullptr ? TextOf(pc, *v, codePage) : std::u16string();
}

std::optional<std::uint32_t> LongValue(const PropertyContext& pc, std::uint16_t id) {
    const PropertyValue* v = pc.Find(id);
    if (v == nullptr || v->Type != kPtLong)
        return std::nullopt;
    return v->Value;
}

bool BooleanValue(const PropertyContext& pc, std::uint16_t id) {
    const PropertyValue* v = pc.Find(id);
    return v != nullptr && v->Type == kPtBoolean && (v->Value & 0xFF) != 0;
}

// The code page of an object's 8-bit texts. PidTagInternetCodepage is not one: it
// names the code page of the message body alone, and Outlook writes ISO-8859-1 there for
// texts that are Windows-1252.
std::uint32_t CodePageOf(const PropertyContext& pc, std::uint32_t fallback) {
    return LongValue(pc, kTagMessageCodepage).value_or(fallback);
}

bool StartsWithNoCase(const std::u16string& text, std::u16string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char16_t a = text[i], b = prefix[i];
        if (a >= u'a' && a <= u'z')
            a = static_cast<char16_t>(a - 32);
        if (b >= u'a' && b <= u'z')
            b = static_cast<char16_t>(b - 32);
        if (a != b)
            return false;
    }
    return true;
}

// The LIDs of the address property set behind the ids 0x8000 and up; other named
// properties stay unknown. A map that cannot be read is damage to the whole file: every
// contact's e-mail addresses and postal addresses depend on it.
class NamedProperties {
public:
    explicit NamedProperties(NodeDatabase& db) {
        try {
            auto node = db.FindNode(kNidNameToIdMap);
            if (!node)
                return;
            PropertyContext pc(db, *node);
            const PropertyValue* guids = pc.Find(kTagNameidStreamGuid);
            const PropertyValue* entries = pc.Find(kTagNameidStreamEntry);
            if (guids == nullptr || entries == nullptr)
                return;
            const Bytes g = pc.Data(*guids);
            const Bytes e = pc.Data(*entries);
            for (std::size_t at = 0; at + 8 <= e.size(); at += 8) {
                const std::uint32_t id = U32(Bytes(e.begin() + static_cast<std::ptrdiff_t>(at),
                                                   e.begin() + static_cast<std::ptrdiff_t>(at + 4)));
                const std::uint16_t kindAndGuid = U16(e.data() + at + 4);
                const std::uint16_t index = U16(e.data() + at + 6);
                const bool isString = (kindAndGuid & 1) != 0;
                const std::size_t guid = kindAndGuid >> 1;
                // 1 and 2 are the built-in property sets; the stream's GUIDs follow from 3.
                if (isString || guid < 3 || (guid - 3) * 16 + 16 > g.size())
                    continue;
                if (std::memcmp(&g[(guid - 3) * 16], kPsetidAddress, 16) == 0)
                    lids_[index] = id;
            }
        } catch (const FormatError& e) {
            Damaged("its map of named properties cannot be read", &e);
        }
    }
    std::optional<std::uint32_t> AddressLid(std::uint16_t propertyId) const {
        if (propertyId < 0x8000)
            return std::nullopt;
        auto it = lids_.find(static_cast<std::uint16_t>(propertyId - 0x8000));
        return it == lids_.end() ? std::nullopt : std::optional<std::uint32_t>(it->second);
    }

private:
    std::map<std::uint16_t, std::uint32_t> lids_;
};

NodeEntry NodeOf(NodeDatabase& db, std::uint32_t nid) {
    auto node = db.FindNode(nid);
    if (!node)
        throw FormatError("a node is missing");
    return *node;
}

// One pass over the item's properties: the message class, the code page and every
// contact text are picked up together, and the texts decoded once the code page is known.
SnapshotItem ReadItem(NodeDatabase& db, const NamedProperties& names, std::uint32_t nid, std::uint32_t storeCodePage) {
    SnapshotItem item;
    PropertyContext pc(db, NodeOf(db, nid));
    struct Found {
        int Slot;
        const PropertyValue* Value;
    };
    std::vector<Found> texts;
    const PropertyValue* messageClass = nullptr;
    std::optional<std::uint32_t> messageCodePage;
    for (const PropertyValue& v : pc.Values()) {
        const bool text = v.Type == kPtUnicode || v.Type == kPtString8;
        if (auto lid = names.AddressLid(v.Id)) {
            if (int slot = RawContact::SlotOfLid(*lid); slot >= 0 && text)
                texts.push_back({slot, &v});
            continue;
        }
        if (v.Id >= 0x8000)
            continue;
        if (v.Type == kPtLong && v.Id == kTagMessageCodepage)
            messageCodePage = v.Value;
        else if (text && v.Id == kTagMessageClass)
            messageClass = &v;
        else if (text)
            if (int slot = RawContact::SlotOfTag(v.Id); slot >= 0)
                texts.push_back({slot, &v});
    }
    const std::uint32_t codePage = messageCodePage.value_or(storeCodePage);
    item.IsContact = messageClass != nullptr && StartsWithNoCase(TextOf(pc, *messageClass, codePage), u"IPM.Contact");
    if (!item.IsContact)
        return item;
    RawContact raw;
    for (const Found& f : texts)
        raw.Values[static_cast<std::size_t>(f.Slot)] = TextOf(pc, *f.Value, codePage);
    item.SetAll(std::move(raw).ToContactProperties());
    return item;
}

std::uint32_t TableNid(std::uint32_t folderNid, std::uint32_t type) {
    return (folderNid & ~kNidTypeMask) | type;
}

// Hands each item to the encoder as it is read: a contact folder may hold tens of
// thousands of them. An item that cannot be read is left out and counted, and so are
// items that the folder says it holds (`contentCount`) but that its table does not list.
void ReadItems(NodeDatabase& db, const NamedProperties& names, std::uint32_t folderNid,
               std::optional<std::uint32_t> contentCount, std::uint32_t storeCodePage, SnapshotEncoder& out,
               Progress& progress) {
    std::vector<std::uint32_t> rows;
    try {
        rows = ReadTableRowIds(db, NodeOf(db, TableNid(folderNid, kNidTypeContentsTable)));
    } catch (const FormatError&) {
        out.ItemsEnd(0, true);
        return;
    }
    out.ItemsBegin(rows.size());
    std::uint64_t skipped = 0;
    for (std::uint32_t nid : rows) {
        try {
            out.Item(ReadItem(db, names, nid, storeCodePage));
        } catch (const std::exception&) {
            // Whatever one item's damage raises (a bad length included) costs that item.
            ++skipped;
        }
        progress.Step();
    }
    if (contentCount && *contentCount > rows.size())
        skipped += *contentCount - rows.size();
    out.ItemsEnd(skipped, false);
}

// What is shown of a folder; read before anything of the folder is written, so that a
// folder whose properties cannot be read can be left out whole.
struct FolderHead {
    std::uint32_t Nid = 0;
    std::u16string Name;
    std::u16string ContainerClass;
    // What the folder says of itself, to tell lists that damage emptied from empty ones.
    bool HasSubfolders = false;
    std::optional<std::uint32_t> ContentCount;
};

class Walker {
public:
    Walker(NodeDatabase& db, const NamedProperties& names, std::uint32_t codePage, SnapshotEncoder& out,
           Progress& progress)
        : db_(db), names_(names), codePage_(codePage), out_(out), progress_(progress) {}

    FolderHead Head(std::uint32_t nid) const {
        FolderHead head;
        head.Nid = nid;
        PropertyContext pc(db_, NodeOf(db_, nid));
        const std::uint32_t codePage = CodePageOf(pc, codePage_);
        head.Name = TaggedText(pc, kTagDisplayName, codePage);
        head.ContainerClass = TaggedText(pc, kTagContainerClass, codePage);
        head.HasSubfolders = BooleanValue(pc, kTagSubfolders);
        head.ContentCount = LongValue(pc, kTagContentCount);
        return head;
    }

    void Folder(const FolderHead& head, int depth) {
        seen_.insert(head.Nid);
        const bool contacts = DefaultItemTypeForContainerClass(Ascii(head.ContainerClass)) == olContactItem;
        out_.FolderHead(head.Nid, head.Name, head.ContainerClass, contacts);
        if (contacts)
            ReadItems(db_, names_, head.Nid, head.ContentCount, codePage_, out_, progress_);
        else
            out_.ItemsEnd(0, false);
        progress_.Step();
        std::vector<std::uint32_t> subfolders;
        try {
            subfolders = ReadTableRowIds(db_, NodeOf(db_, TableNid(head.Nid, kNidTypeHierarchyTable)));
            if (subfolders.empty() && head.HasSubfolders)
                ++skippedFolders_; // a damaged hierarchy table lists nothing rather than failing
        } catch (const FormatError&) {
            ++skippedFolders_;
        }
        for (std::uint32_t nid : subfolders) {
            FolderHead subHead;
            try {
                subHead = Head(nid);
            } catch (const std::exception&) {
                ++skippedFolders_;
                continue;
            }
            // A folder met again, or nesting beyond reason, is a loop in a damaged file.
            if (depth + 1 > kMaxFolderDepth || seen_.count(subHead.Nid) != 0) {
                ++skippedFolders_;
                continue;
            }
            out_.SubfolderNext();
            Folder(subHead, depth + 1);
        }
        out_.SubfoldersEnd();
    }

    std::uint64_t SkippedFolders() const { return skippedFolders_; }

    static std::string Ascii(const std::u16string& s) {
        std::string out;
        out.reserve(s.size());
        for (char16_t c : s)
            out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        return out;
    }

private:
    NodeDatabase& db_;
    const NamedProperties& names_;
    std::uint32_t codePage_;
    SnapshotEncoder& out_;
    Progress& progress_;
    std::set<std::uint32_t> seen_;
    std::uint64_t skippedFolders_ = 0;
};

// The node id at the end of an entry id (flags, provider id, node id).
std::optional<std::uint32_t> NidOfEntryId(const Bytes& id) {
    if (id.size() < 24)
        return std::nullopt;
    return U32(Bytes(id.begin() + 20, id.begin() + 24));
}

std::uint32_t TopOfPersonalFolders(NodeDatabase& db, std::optional<std::uint32_t> subtreeNid) {
    if (!db.FindNode(kNidRootFolder))
        Damaged("it has no root folder");
    if (!subtreeNid)
        return kNidRootFolder;
    std::vector<std::uint32_t> rows;
    try {
        rows = ReadTableRowIds(db, NodeOf(db, TableNid(kNidRootFolder, kNidTypeHierarchyTable)));
    } catch (const FormatError& e) {
        Damaged("the root folder's subfolders cannot be listed", &e);
    }
    for (std::uint32_t nid : rows)
        if (nid == *subtreeNid)
            return nid;
    return kNidRootFolder;
}

struct Store {
    std::u16string DisplayName;
    Bytes RecordKey;
    std::uint32_t CodePage = kDefaultAnsiCodePage;
    std::optional<std::uint32_t> SubtreeNid;
};

Store ReadMessageStore(NodeDatabase& db) {
    Store store;
    auto node = db.FindNode(kNidMessageStore);
    if (!node)
        return store;
    PropertyContext pc(db, *node);
    store.CodePage = CodePageOf(pc, store.CodePage);
    store.DisplayName = TaggedText(pc, kTagDisplayName, store.CodePage);
    if (const PropertyValue* key = pc.Find(kTagRecordKey); key != nullptr && key->Type == kPtBinary)
        store.RecordKey = pc.Data(*key);
    if (const PropertyValue* id = pc.Find(kTagIpmSubtreeEntryId); id != nullptr && id->Type == kPtBinary)
        store.SubtreeNid = NidOfEntryId(pc.Data(*id));
    return store;
}

NodeDatabase Open(const std::filesystem::path& path, Progress& progress) {
    try {
        return NodeDatabase(path, [&progress] { progress.Tick(); });
    } catch (const NotAStoreError&) {
        throw OutlookError("it is an address book, not a store of folders", hresult::E_FAIL_);
    } catch (const FormatError& e) {
        Damaged("its structure cannot be read", &e);
    }
}

} // namespace

std::string ReadStore(const std::filesystem::path& path, Teardown, const ProgressSink& progressSink) {
    Progress progress(progressSink);
    NodeDatabase db = Open(path, progress);
    try {
        Store store;
        try {
            store = ReadMessageStore(db);
        } catch (const FormatError& e) {
            Damaged("its message store cannot be read", &e);
        }
        const NamedProperties names(db);
        const std::uint32_t top = TopOfPersonalFolders(db, store.SubtreeNid);
        SnapshotEncoder out;
        out.StoreHead(store.DisplayName, store.RecordKey);
        Walker walker(db, names, store.CodePage, out, progress);
        FolderHead head;
        try {
            head = walker.Head(top);
        } catch (const FormatError& e) {
            Damaged("the top of its folders cannot be read", &e);
        }
        walker.Folder(head, 0);
        out.StoreTail(walker.SkippedFolders());
        return out.Take();
    } catch (const FormatError& e) {
        Damaged("its structure cannot be read", &e);
    }
}

std::string ReadFolderItems(const std::filesystem::path& path, std::uint32_t folderNid, Teardown,
                            const ProgressSink& progressSink) {
    Progress progress(progressSink);
    NodeDatabase db = Open(path, progress);
    try {
        std::uint32_t codePage = kDefaultAnsiCodePage;
        try {
            codePage = ReadMessageStore(db).CodePage;
        } catch (const FormatError&) {
            // The default code page serves where the store's cannot be read.
        }
        const NamedProperties names(db);
        auto node = db.FindNode(folderNid);
        if (!node)
            Damaged("a folder cannot be found again");
        std::optional<std::uint32_t> contentCount = LongValue(PropertyContext(db, *node), kTagContentCount);
        SnapshotEncoder out;
        ReadItems(db, names, folderNid, contentCount, codePage, out, progress);
        return out.Take();
    } catch (const FormatError& e) {
        Damaged("a folder cannot be read", &e);
    }
}

} // namespace outlook::pst
