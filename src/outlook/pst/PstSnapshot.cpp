/*
 * Turns the contents of a data file into one compact string of bytes and back. SnapshotEncoder
 * appends to a single buffer as its caller walks the folder tree, and Reader consumes the same
 * fields through a cursor, so a change to one side needs its mirror on the other. Texts and byte
 * strings carry their length first, while lists of items and subfolders run until a zero.
 * DecodeSnapshot and DecodeItems must finish exactly at the last byte; input that breaks the form
 * ends in Corrupt.
 */
#include "outlook/pst/PstSnapshot.h"

#include <algorithm>
#include <cstring>

namespace outlook::pst {
namespace {

// The first number of every item in a list; a list ends with kEndOfList.
constexpr std::uint64_t kEndOfList = 0, kOtherItem = 1, kContactItem = 2;

[[noreturn]] void Corrupt() {
    throw OutlookError("The data read from the Outlook data file is damaged.", hresult::MAPI_E_CORRUPT_DATA_);
}

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}

    // Seven bits per byte, lowest first, with the high bit set while more follow: 300 arrives as
    // AC 02, giving 0x2C + (2 << 7). A tenth byte that still announces another is refused.
    std::uint64_t Number() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (pos_ >= in_.size())
                Corrupt();
            auto b = static_cast<std::uint8_t>(in_[pos_++]);
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
        Corrupt();
    }
    std::size_t Count(std::size_t minBytesEach) {
        std::uint64_t n = Number();
        // Checked before the caller allocates, and by division because n * minBytesEach could
        // overflow: with 10 bytes left and 2 per unit, 5 passes and 6 does not.
        if (minBytesEach != 0 && n > (in_.size() - pos_) / minBytesEach)
            Corrupt();
        return static_cast<std::size_t>(n);
    }
    std::u16string Text() {
        std::size_t n = Count(2);
        std::u16string s(n, u'\0');
        if (n != 0)
            std::memcpy(s.data(), in_.data() + pos_, n * sizeof(char16_t));
        pos_ += n * sizeof(char16_t);
        return s;
    }
    std::vector<std::uint8_t> Bytes() {
        std::size_t n = Count(1);
        std::vector<std::uint8_t> b(n);
        if (n != 0)
            std::memcpy(b.data(), in_.data() + pos_, n);
        pos_ += n;
        return b;
    }
    void Folder(SnapshotFolder& f, int depth) {
        // Bounds the recursion, so that damaged bytes cannot exhaust the stack.
        if (depth > 1000)
            Corrupt();
        f.Nid = static_cast<std::uint32_t>(Number());
        f.Name = Text();
        f.ContainerClass = Text();
        f.ItemsRead = Flag();
        Items(f.Items, f.SkippedItems, f.ItemsUnreadable);
        for (;;) {
            std::uint64_t marker = Number();
            if (marker == 0)
                break;
            if (marker != 1)
                Corrupt();
            // The reference stays valid during the call, which adds only to the child's own list,
            // not to f.Folders.
            Folder(f.Folders.emplace_back(), depth + 1);
        }
    }
    void Items(std::vector<SnapshotItem>& items, std::uint64_t& skipped, bool& unreadable) {
        for (;;) {
            std::uint64_t kind = Number();
            if (kind == kEndOfList)
                break;
            if (kind != kOtherItem && kind != kContactItem)
                Corrupt();
            SnapshotItem& item = items.emplace_back();
            item.IsContact = kind == kContactItem;
            if (!item.IsContact)
                continue;
            // Lengths are summed into end offsets, counted in char16_t units like the text itself:
            // 3, 0, 4 become 3, 3, 7.
            std::uint64_t end = 0;
            for (std::uint32_t& e : item.Ends) {
                end += Number();
                if (end > in_.size())
                    Corrupt();
                e = static_cast<std::uint32_t>(end);
            }
            item.Texts = Text();
            if (item.Texts.size() != end)
                Corrupt();
        }
        skipped = Number();
        unreadable = Flag();
    }
    bool Flag() {
        std::uint64_t v = Number();
        if (v > 1)
            Corrupt();
        return v == 1;
    }
    bool AtEnd() const { return pos_ == in_.size(); }

private:
    std::string_view in_;
    std::size_t pos_ = 0;
};

} // namespace

void SnapshotEncoder::Number(std::uint64_t v) {
    while (v >= 0x80) {
        out_.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out_.push_back(static_cast<char>(v));
}

// Both ends of the hand-over are this program, so texts travel in memory order.
void SnapshotEncoder::Text(const std::u16string& s) {
    Number(s.size());
    out_.append(reinterpret_cast<const char*>(s.data()), s.size() * sizeof(char16_t));
}

void SnapshotEncoder::StoreHead(const std::u16string& displayName, const std::vector<std::uint8_t>& recordKey) {
    Text(displayName);
    Number(recordKey.size());
    out_.append(reinterpret_cast<const char*>(recordKey.data()), recordKey.size());
}

// ItemsBegin may be left out, but ItemsEnd and SubfoldersEnd must follow for every folder, even an
// empty one or one with itemsRead false, because the decoder reads both lists regardless.
void SnapshotEncoder::FolderHead(std::uint32_t nid, const std::u16string& name, const std::u16string& containerClass,
                                 bool itemsRead) {
    Number(nid);
    Text(name);
    Text(containerClass);
    Number(itemsRead ? 1 : 0);
}

void SnapshotEncoder::ItemsBegin(std::size_t expected) {
    // Room for typical contacts up front, so that the buffer grows seldom; the count
    // comes from the file, hence the cap.
    out_.reserve(out_.size() + std::min<std::size_t>(expected, 1u << 20) * 256);
}

void SnapshotEncoder::Item(const SnapshotItem& item) {
    Number(item.IsContact ? kContactItem : kOtherItem);
    if (!item.IsContact)
        return;
    // Lengths travel instead of offsets, which keeps most numbers to one byte. Ends must not
    // decrease, or the unsigned difference would wrap.
    std::uint32_t begin = 0;
    for (std::uint32_t end : item.Ends) {
        Number(end - begin);
        begin = end;
    }
    Text(item.Texts);
}

void SnapshotEncoder::ItemsEnd(std::uint64_t skipped, bool unreadable) {
    Number(kEndOfList);
    Number(skipped);
    Number(unreadable ? 1 : 0);
}

// The child's FolderHead has to come next, since the decoder descends on this 1; the parent's list
// resumes after the child's SubfoldersEnd.
void SnapshotEncoder::SubfolderNext() {
    Number(1);
}

void SnapshotEncoder::SubfoldersEnd() {
    Number(0);
}

void SnapshotEncoder::StoreTail(std::uint64_t skippedFolders) {
    Number(skippedFolders);
}

StoreSnapshot DecodeSnapshot(std::string_view bytes) {
    Reader r(bytes);
    StoreSnapshot s;
    s.DisplayName = r.Text();
    s.RecordKey = r.Bytes();
    r.Folder(s.Root, 0);
    s.SkippedFolders = r.Number();
    if (!r.AtEnd())
        Corrupt();
    return s;
}

FolderItems DecodeItems(std::string_view bytes) {
    Reader r(bytes);
    FolderItems f;
    r.Items(f.Items, f.SkippedItems, f.ItemsUnreadable);
    if (!r.AtEnd())
        Corrupt();
    return f;
}

} // namespace outlook::pst
