#include "LibpffOracle.h"

#include "outlook/pst/PstFileReader.h"

#include "outlook/pst/AnsiText.h"
#include "outlook/pst/ContactProperties.h"

#include <libpff.h>

#ifndef _WIN32
#include <libbfio.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

namespace psttest {
namespace {

using namespace outlook;
using namespace outlook::pst;

// Folder nesting deeper than this is taken for a loop in a damaged file.
constexpr int kMaxFolderDepth = 300;

constexpr std::uint32_t kPtString8 = 0x001E;
constexpr std::uint32_t kPtUnicode = 0x001F;
constexpr std::uint32_t kPtLong = 0x0003;
constexpr std::uint32_t kPtBoolean = 0x000B;
constexpr std::uint32_t kPtBinary = 0x0102;

constexpr std::uint32_t kTagMessageClass = 0x001A;
constexpr std::uint32_t kTagRecordKey = 0x0FF9;
constexpr std::uint32_t kTagDisplayName = 0x3001;
constexpr std::uint32_t kTagContainerClass = 0x3613;
constexpr std::uint32_t kTagContentCount = 0x3602;
constexpr std::uint32_t kTagSubfolders = 0x360A;
constexpr std::uint32_t kTagIpmSubtreeEntryId = 0x35E0;
constexpr std::uint32_t kTagMessageCodepage = 0x3FFD;

[[noreturn]] void Damaged(const std::string& what, libpff_error_t* error) {
    std::string detail = what;
    if (error != nullptr) {
        char text[512] = {};
        if (libpff_error_backtrace_sprint(error, text, sizeof text) > 0) {
            // libpff stacks its messages; the innermost cause is the first line.
            std::string first(text);
            auto nl = first.find('\n');
            if (nl != std::string::npos)
                first.resize(nl);
            if (!first.empty())
                detail += " (" + first + ")";
        }
        libpff_error_free(&error);
    }
    throw OutlookError(detail, hresult::MAPI_E_CORRUPT_DATA_);
}

struct ItemDeleter {
    void operator()(libpff_item_t* item) const { libpff_item_free(&item, nullptr); }
};
using Item = std::unique_ptr<libpff_item_t, ItemDeleter>;

struct RecordSetDeleter {
    void operator()(libpff_record_set_t* set) const { libpff_record_set_free(&set, nullptr); }
};
using RecordSet = std::unique_ptr<libpff_record_set_t, RecordSetDeleter>;

struct EntryDeleter {
    void operator()(libpff_record_entry_t* entry) const { libpff_record_entry_free(&entry, nullptr); }
};
using Entry = std::unique_ptr<libpff_record_entry_t, EntryDeleter>;

#ifndef _WIN32
// The data file as libpff's file I/O, reporting each read. Opening a file makes libpff
// sort every folder's items into its item tree, which takes time in proportion to the
// square of the largest folder's size (minutes for 100,000 items) and reports nothing;
// its reads of the node index, spread over that time, are what tells it from a hang.
class ReportingFileIo {
public:
    static libbfio_handle_t* Handle(const std::string& path, Progress& progress) {
        auto* io = new ReportingFileIo(path, progress);
        libbfio_handle_t* handle = nullptr;
        if (libbfio_handle_initialize(&handle, Raw(io), Free, Clone, Open, Close, Read, Write, Seek, Exists, IsOpen,
                                      Size, LIBBFIO_FLAG_IO_HANDLE_MANAGED | LIBBFIO_FLAG_IO_HANDLE_CLONE_BY_FUNCTION,
                                      nullptr) != 1) {
            delete io;
            return nullptr;
        }
        return handle;
    }

private:
    ReportingFileIo(std::string path, Progress& progress) : path_(std::move(path)), progress_(progress) {}

    static intptr_t* Raw(ReportingFileIo* io) { return reinterpret_cast<intptr_t*>(io); }
    static ReportingFileIo& Of(intptr_t* raw) { return *reinterpret_cast<ReportingFileIo*>(raw); }

    static int Free(intptr_t** raw, libbfio_error_t**) {
        if (raw != nullptr && *raw != nullptr) {
            ReportingFileIo& io = Of(*raw);
            if (io.fd_ >= 0)
                ::close(io.fd_);
            delete &io;
            *raw = nullptr;
        }
        return 1;
    }
    static int Clone(intptr_t** target, intptr_t* source, libbfio_error_t**) {
        if (target == nullptr)
            return -1;
        *target = source == nullptr ? nullptr : Raw(new ReportingFileIo(Of(source).path_, Of(source).progress_));
        return 1;
    }
    static int Open(intptr_t* raw, int, libbfio_error_t**) {
        ReportingFileIo& io = Of(raw);
        if (io.fd_ < 0)
            io.fd_ = ::open(io.path_.c_str(), O_RDONLY | O_CLOEXEC);
        return io.fd_ >= 0 ? 1 : -1;
    }
    static int Close(intptr_t* raw, libbfio_error_t**) {
        ReportingFileIo& io = Of(raw);
        const int closed = io.fd_ >= 0 ? ::close(io.fd_) : 0;
        io.fd_ = -1;
        return closed == 0 ? 0 : -1;
    }
    static ssize_t Read(intptr_t* raw, std::uint8_t* buffer, std::size_t size, libbfio_error_t**) {
        ReportingFileIo& io = Of(raw);
        ssize_t n = 0;
        do
            n = ::read(io.fd_, buffer, size);
        while (n < 0 && errno == EINTR);
        io.progress_.Tick();
        return n;
    }
    static ssize_t Write(intptr_t*, const std::uint8_t*, std::size_t, libbfio_error_t**) { return -1; }
    static off64_t Seek(intptr_t* raw, off64_t offset, int whence, libbfio_error_t**) {
        return ::lseek64(Of(raw).fd_, offset, whence);
    }
    static int Exists(intptr_t* raw, libbfio_error_t**) { return ::access(Of(raw).path_.c_str(), R_OK) == 0 ? 1 : 0; }
    static int IsOpen(intptr_t* raw, libbfio_error_t**) { return Of(raw).fd_ >= 0 ? 1 : 0; }
    static int Size(intptr_t* raw, size64_t* size, libbfio_error_t**) {
        struct stat64 st {};
        if (::fstat64(Of(raw).fd_, &st) != 0)
            return -1;
        *size = static_cast<size64_t>(st.st_size);
        return 1;
    }

    std::string path_;
    Progress& progress_;
    int fd_ = -1;
};
#endif

class File {
public:
    File(const std::string& path, Teardown teardown, Progress& progress) : teardown_(teardown) {
        libpff_error_t* error = nullptr;
        if (libpff_file_initialize(&file_, &error) != 1)
            Damaged("libpff could not start", error);
#ifdef _WIN32
        // The Windows build of libpff carries its file-I/O library inside, without its
        // header: the open cannot report its reads there, so a very large folder's long
        // open is told from a hang only by the time it takes.
        (void)progress;
        if (libpff_file_open(file_, path.c_str(), LIBPFF_OPEN_READ, &error) != 1) {
            Release();
            Damaged("its structure cannot be read", error);
        }
#else
        io_ = ReportingFileIo::Handle(path, progress);
        if (io_ == nullptr) {
            Release();
            Damaged("libpff could not start", nullptr);
        }
        if (libpff_file_open_file_io_handle(file_, io_, LIBPFF_OPEN_READ, &error) != 1) {
            Release();
            Damaged("its structure cannot be read", error);
        }
#endif
        opened_ = true;
    }
    ~File() {
        // A process about to end leaves libpff's many small allocations to the system.
        if (teardown_ == Teardown::LeaveToProcessExit && opened_)
            return;
        Release();
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    libpff_file_t* get() const {
        return file_;
    }

private:
    void Release() {
        if (opened_)
            libpff_file_close(file_, nullptr);
        opened_ = false;
        libpff_file_free(&file_, nullptr);
#ifndef _WIN32
        // libpff closes the I/O it opened but leaves freeing it to its owner.
        if (io_ != nullptr)
            libbfio_handle_free(&io_, nullptr);
#endif
    }

    Teardown teardown_;
    libpff_file_t* file_ = nullptr;
#ifndef _WIN32
    libbfio_handle_t* io_ = nullptr;
#endif
    bool opened_ = false;
};

RecordSet FirstRecordSet(libpff_item_t* item) {
    libpff_error_t* error = nullptr;
    int sets = 0;
    if (libpff_item_get_number_of_record_sets(item, &sets, &error) != 1)
        Damaged("an item's properties cannot be read", error);
    if (sets < 1)
        return nullptr;
    libpff_record_set_t* set = nullptr;
    if (libpff_item_get_record_set_by_index(item, 0, &set, &error) != 1)
        Damaged("an item's properties cannot be read", error);
    return RecordSet(set);
}

std::vector<std::uint8_t> EntryData(libpff_record_entry_t* entry) {
    libpff_error_t* error = nullptr;
    std::size_t size = 0;
    if (libpff_record_entry_get_data_size(entry, &size, &error) != 1)
        Damaged("a property cannot be read", error);
    std::vector<std::uint8_t> data(size);
    if (size != 0 && libpff_record_entry_get_data(entry, data.data(), size, &error) != 1)
        Damaged("a property cannot be read", error);
    return data;
}

// Finds a property of an item by its tag id, whatever its string type; the named
// property map is bypassed so that ids above 0x8000 are not confused with LIDs.
Entry FindTagged(libpff_record_set_t* set, std::uint32_t id) {
    libpff_error_t* error = nullptr;
    libpff_record_entry_t* entry = nullptr;
    std::uint32_t valueType = 0;
    int found = libpff_record_set_get_entry_by_type(
        set, id, valueType, &entry,
        LIBPFF_ENTRY_VALUE_FLAG_MATCH_ANY_VALUE_TYPE | LIBPFF_ENTRY_VALUE_FLAG_IGNORE_NAME_TO_ID_MAP, &error);
    if (found == -1)
        Damaged("a property cannot be read", error);
    return Entry(found == 1 ? entry : nullptr);
}

std::uint32_t ValueType(libpff_record_entry_t* entry) {
    std::uint32_t type = 0;
    if (libpff_record_entry_get_value_type(entry, &type, nullptr) != 1)
        return 0;
    return type;
}

std::optional<std::uint32_t> LongValue(libpff_record_set_t* set, std::uint32_t id) {
    Entry entry = FindTagged(set, id);
    if (!entry || ValueType(entry.get()) != kPtLong)
        return std::nullopt;
    std::uint32_t value = 0;
    if (libpff_record_entry_get_data_as_32bit_integer(entry.get(), &value, nullptr) != 1)
        return std::nullopt;
    return value;
}

bool BooleanValue(libpff_record_set_t* set, std::uint32_t id) {
    Entry entry = FindTagged(set, id);
    std::uint8_t value = 0;
    return entry && ValueType(entry.get()) == kPtBoolean &&
           libpff_record_entry_get_data_as_boolean(entry.get(), &value, nullptr) == 1 && value != 0;
}

std::u16string TextOf(libpff_record_entry_t* entry, std::uint32_t codePage) {
    std::uint32_t type = ValueType(entry);
    if (type == kPtUnicode) {
        libpff_error_t* error = nullptr;
        std::size_t size = 0;
        if (libpff_record_entry_get_data_size(entry, &size, &error) != 1)
            Damaged("a property cannot be read", error);
        // Straight into the text: the file's UTF-16LE is the memory order of the targets.
        std::u16string text((size + 1) / 2, u'\0');
        if (size != 0 &&
            libpff_record_entry_get_data(entry, reinterpret_cast<std::uint8_t*>(text.data()), size, &error) != 1)
            Damaged("a property cannot be read", error);
        while (!text.empty() && text.back() == u'\0')
            text.pop_back();
        return text;
    }
    if (type == kPtString8) {
        std::vector<std::uint8_t> data = EntryData(entry);
        while (!data.empty() && data.back() == 0)
            data.pop_back();
        return DecodeAnsi(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), codePage);
    }
    return {};
}

std::u16string TaggedText(libpff_record_set_t* set, std::uint32_t id, std::uint32_t codePage) {
    Entry entry = FindTagged(set, id);
    return entry ? TextOf(entry.get(), codePage) : std::u16string();
}

// The code page of an object's 8-bit texts. PidTagInternetCodepage is not one: it
// names the code page of the message body alone, and Outlook writes ISO-8859-1 there for
// texts that are Windows-1252.
std::uint32_t CodePageOf(libpff_record_set_t* set, std::uint32_t fallback) {
    if (auto cp = LongValue(set, kTagMessageCodepage))
        return *cp;
    return fallback;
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

// The property set of a named property, when it is PSETID_Address and numeric: its LID.
std::optional<std::uint32_t> AddressLid(libpff_record_entry_t* entry) {
    libpff_name_to_id_map_entry_t* named = nullptr;
    if (libpff_record_entry_get_name_to_id_map_entry(entry, &named, nullptr) != 1 || named == nullptr)
        return std::nullopt;
    std::optional<std::uint32_t> lid;
    std::uint8_t kind = 0;
    std::uint8_t guid[16];
    std::uint32_t number = 0;
    if (libpff_name_to_id_map_entry_get_type(named, &kind, nullptr) == 1 &&
        kind == LIBPFF_NAME_TO_ID_MAP_ENTRY_TYPE_NUMERIC &&
        libpff_name_to_id_map_entry_get_guid(named, guid, sizeof guid, nullptr) == 1 &&
        std::memcmp(guid, kPsetidAddress, sizeof guid) == 0 &&
        libpff_name_to_id_map_entry_get_number(named, &number, nullptr) == 1)
        lid = number;
    // The map entry belongs to the file's name map, not to the record entry.
    return lid;
}

// One pass over the item's properties: the message class, the code pages and every
// contact text are picked up together, and the texts decoded once the code page is known.
SnapshotItem ReadItem(libpff_item_t* message, std::uint32_t storeCodePage) {
    SnapshotItem item;
    RecordSet set = FirstRecordSet(message);
    if (!set)
        return item;
    libpff_error_t* error = nullptr;
    int count = 0;
    if (libpff_record_set_get_number_of_entries(set.get(), &count, &error) != 1)
        Damaged("an item's properties cannot be read", error);

    struct Found {
        int Slot;
        libpff_record_entry_t* Entry;
    };
    std::vector<Found> texts;
    libpff_record_entry_t* messageClass = nullptr;
    std::optional<std::uint32_t> messageCodePage;
    for (int i = 0; i < count; ++i) {
        // Entries belong to the record set; freeing them only clears our pointer.
        libpff_record_entry_t* entry = nullptr;
        if (libpff_record_set_get_entry_by_index(set.get(), i, &entry, &error) != 1)
            Damaged("an item's properties cannot be read", error);
        const std::uint32_t type = ValueType(entry);
        if (auto lid = AddressLid(entry)) {
            if (int slot = RawContact::SlotOfLid(*lid); slot >= 0 && (type == kPtUnicode || type == kPtString8))
                texts.push_back({slot, entry});
            continue;
        }
        std::uint32_t id = 0;
        if (libpff_record_entry_get_entry_type(entry, &id, nullptr) != 1 || id >= 0x8000)
            continue;
        if (type == kPtLong && id == kTagMessageCodepage) {
            std::uint32_t value = 0;
            if (libpff_record_entry_get_data_as_32bit_integer(entry, &value, nullptr) == 1)
                messageCodePage = value;
        } else if (type == kPtUnicode || type == kPtString8) {
            if (id == kTagMessageClass)
                messageClass = entry;
            else if (int slot = RawContact::SlotOfTag(id); slot >= 0)
                texts.push_back({slot, entry});
        }
    }
    const std::uint32_t codePage = messageCodePage.value_or(storeCodePage);
    item.IsContact = messageClass != nullptr && StartsWithNoCase(TextOf(messageClass, codePage), u"IPM.Contact");
    if (!item.IsContact)
        return item;
    RawContact raw;
    for (const Found& f : texts)
        raw.Values[static_cast<std::size_t>(f.Slot)] = TextOf(f.Entry, codePage);
    item.SetAll(std::move(raw).ToContactProperties());
    return item;
}

// Hands each item to the encoder as it is read: a contact folder may hold tens of
// thousands of them. An item that cannot be read is left out and counted, and so are
// items that the folder says it holds (`contentCount`) but that cannot be listed.
void ReadItems(libpff_item_t* folder, std::optional<std::uint32_t> contentCount, std::uint32_t storeCodePage,
               SnapshotEncoder& out, Progress& progress) {
    libpff_error_t* error = nullptr;
    int count = 0;
    if (libpff_folder_get_number_of_sub_messages(folder, &count, &error) != 1) {
        libpff_error_free(&error);
        out.ItemsEnd(0, true);
        return;
    }
    out.ItemsBegin(static_cast<std::size_t>(std::max(count, 0)));
    std::uint64_t skipped = 0;
    for (int i = 0; i < count; ++i) {
        try {
            libpff_item_t* raw = nullptr;
            if (libpff_folder_get_sub_message(folder, i, &raw, &error) != 1)
                Damaged("an item cannot be read", error);
            Item message(raw);
            out.Item(ReadItem(message.get(), storeCodePage));
        } catch (const std::exception&) {
            // Whatever one item's damage raises (a bad length included) costs that item.
            ++skipped;
        }
        progress.Step();
    }
    if (contentCount && *contentCount > static_cast<std::uint32_t>(std::max(count, 0)))
        skipped += *contentCount - static_cast<std::uint32_t>(count);
    out.ItemsEnd(skipped, false);
}

std::optional<std::uint32_t> ContentCountOf(libpff_record_set_t* set) {
    return LongValue(set, kTagContentCount);
}

std::uint32_t IdentifierOf(libpff_item_t* item) {
    std::uint32_t id = 0;
    libpff_error_t* error = nullptr;
    if (libpff_item_get_identifier(item, &id, &error) != 1)
        Damaged("an item has no identifier", error);
    return id;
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
    Walker(std::uint32_t codePage, SnapshotEncoder& out, Progress& progress)
        : codePage_(codePage), out_(out), progress_(progress) {}

    FolderHead Head(libpff_item_t* folder) const {
        FolderHead head;
        head.Nid = IdentifierOf(folder);
        if (RecordSet set = FirstRecordSet(folder)) {
            const std::uint32_t codePage = CodePageOf(set.get(), codePage_);
            head.Name = TaggedText(set.get(), kTagDisplayName, codePage);
            head.ContainerClass = TaggedText(set.get(), kTagContainerClass, codePage);
            head.HasSubfolders = BooleanValue(set.get(), kTagSubfolders);
            head.ContentCount = ContentCountOf(set.get());
        }
        return head;
    }

    void Folder(libpff_item_t* folder, const FolderHead& head, int depth) {
        seen_.insert(head.Nid);
        const bool contacts = DefaultItemTypeForContainerClass(Ascii(head.ContainerClass)) == olContactItem;
        out_.FolderHead(head.Nid, head.Name, head.ContainerClass, contacts);
        if (contacts)
            ReadItems(folder, head.ContentCount, codePage_, out_, progress_);
        else
            out_.ItemsEnd(0, false);
        progress_.Step();
        libpff_error_t* error = nullptr;
        int count = 0;
        if (libpff_folder_get_number_of_sub_folders(folder, &count, &error) != 1) {
            libpff_error_free(&error);
            ++skippedFolders_;
            count = 0;
        } else if (count == 0 && head.HasSubfolders) {
            // A damaged hierarchy table lists nothing rather than failing.
            ++skippedFolders_;
        }
        for (int i = 0; i < count; ++i) {
            Item sub;
            FolderHead subHead;
            try {
                libpff_item_t* raw = nullptr;
                if (libpff_folder_get_sub_folder(folder, i, &raw, &error) != 1)
                    Damaged("a subfolder cannot be read", error);
                sub.reset(raw);
                subHead = Head(sub.get());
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
            Folder(sub.get(), subHead, depth + 1);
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
    std::uint32_t codePage_;
    SnapshotEncoder& out_;
    Progress& progress_;
    std::set<std::uint32_t> seen_;
    std::uint64_t skippedFolders_ = 0;
};

// The node id at the end of an entry id (flags, provider id, node id).
std::optional<std::uint32_t> NidOfEntryId(const std::vector<std::uint8_t>& id) {
    if (id.size() < 24)
        return std::nullopt;
    return U32(id.data() + 20);
}

Item TopOfPersonalFolders(libpff_file_t* file, std::optional<std::uint32_t> subtreeNid) {
    libpff_error_t* error = nullptr;
    libpff_item_t* raw = nullptr;
    int found = libpff_file_get_root_folder(file, &raw, &error);
    if (found != 1)
        Damaged("it has no root folder", found == -1 ? error : nullptr);
    Item root(raw);
    if (!subtreeNid)
        return root;
    int count = 0;
    if (libpff_folder_get_number_of_sub_folders(root.get(), &count, &error) != 1)
        Damaged("the root folder's subfolders cannot be listed", error);
    for (int i = 0; i < count; ++i) {
        libpff_item_t* sub = nullptr;
        if (libpff_folder_get_sub_folder(root.get(), i, &sub, &error) != 1)
            Damaged("a subfolder cannot be read", error);
        Item candidate(sub);
        if (IdentifierOf(candidate.get()) == *subtreeNid)
            return candidate;
    }
    return root;
}

} // namespace

std::string LibpffReadStore(const std::string& path) {
    const Teardown teardown = Teardown::Release;
    const ProgressSink progressSink;
    Progress progress(progressSink);
    File file(path, teardown, progress);
    libpff_error_t* error = nullptr;
    std::uint8_t contentType = 0;
    if (libpff_file_get_content_type(file.get(), &contentType, &error) != 1)
        Damaged("its kind cannot be read", error);
    if (contentType != LIBPFF_FILE_CONTENT_TYPE_PST && contentType != LIBPFF_FILE_CONTENT_TYPE_OST)
        throw OutlookError("it is an address book, not a store of folders", hresult::E_FAIL_);

    std::u16string displayName;
    std::vector<std::uint8_t> recordKey;
    std::uint32_t codePage = kDefaultAnsiCodePage;
    std::optional<std::uint32_t> subtreeNid;
    libpff_item_t* rawStore = nullptr;
    int hasStore = libpff_file_get_message_store(file.get(), &rawStore, &error);
    if (hasStore == -1)
        Damaged("its message store cannot be read", error);
    if (hasStore == 1) {
        Item store(rawStore);
        if (RecordSet set = FirstRecordSet(store.get())) {
            codePage = CodePageOf(set.get(), codePage);
            displayName = TaggedText(set.get(), kTagDisplayName, codePage);
            if (Entry key = FindTagged(set.get(), kTagRecordKey); key && ValueType(key.get()) == kPtBinary)
                recordKey = EntryData(key.get());
            if (Entry id = FindTagged(set.get(), kTagIpmSubtreeEntryId); id && ValueType(id.get()) == kPtBinary)
                subtreeNid = NidOfEntryId(EntryData(id.get()));
        }
    }
    Item top = TopOfPersonalFolders(file.get(), subtreeNid);
    SnapshotEncoder out;
    out.StoreHead(displayName, recordKey);
    Walker walker(codePage, out, progress);
    walker.Folder(top.get(), walker.Head(top.get()), 0);
    out.StoreTail(walker.SkippedFolders());
    return out.Take();
}

std::string LibpffReadFolderItems(const std::string& path, std::uint32_t folderNid) {
    const Teardown teardown = Teardown::Release;
    const ProgressSink progressSink;
    Progress progress(progressSink);
    File file(path, teardown, progress);
    libpff_error_t* error = nullptr;
    std::uint32_t codePage = kDefaultAnsiCodePage;
    libpff_item_t* raw = nullptr;
    if (libpff_file_get_message_store(file.get(), &raw, &error) == 1) {
        Item store(raw);
        if (RecordSet set = FirstRecordSet(store.get()))
            codePage = CodePageOf(set.get(), codePage);
    } else if (error != nullptr) {
        libpff_error_free(&error);
    }
    raw = nullptr;
    if (libpff_file_get_item_by_identifier(file.get(), folderNid, &raw, &error) != 1)
        Damaged("a folder cannot be found again", error);
    Item folder(raw);
    std::optional<std::uint32_t> contentCount;
    if (RecordSet set = FirstRecordSet(folder.get()))
        contentCount = ContentCountOf(set.get());
    SnapshotEncoder out;
    ReadItems(folder.get(), contentCount, codePage, out, progress);
    return out.Take();
}

} // namespace psttest
