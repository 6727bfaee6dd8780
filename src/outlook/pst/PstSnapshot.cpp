#include "outlook/pst/PstSnapshot.h"

#include <algorithm>
#include <cstring>

namespace outlook::pst {
namespace {

[[noreturn]] void Corrupt() {
    throw OutlookError("The data read from the Outlook data file is damaged.", hresult::MAPI_E_CORRUPT_DATA_);
}

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}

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
        if (depth > 1000)
            Corrupt();
        f.Nid = static_cast<std::uint32_t>(Number());
        f.Name = Text();
        f.ContainerClass = Text();
        f.ItemsRead = Number() != 0;
        Items(f.Items);
        f.Folders.resize(Count(4));
        for (SnapshotFolder& sub : f.Folders)
            Folder(sub, depth + 1);
    }
    void Items(std::vector<SnapshotItem>& items) {
        items.resize(Count(1));
        for (SnapshotItem& item : items) {
            item.IsContact = Number() != 0;
            if (!item.IsContact)
                continue;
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

void SnapshotEncoder::FolderHead(std::uint32_t nid, const std::u16string& name, const std::u16string& containerClass,
                                 bool itemsRead) {
    Number(nid);
    Text(name);
    Text(containerClass);
    Number(itemsRead ? 1 : 0);
}

void SnapshotEncoder::ItemCount(std::size_t count) {
    Number(count);
    // Room for typical contacts up front, so that the buffer grows seldom; the count
    // comes from the file, hence the cap.
    out_.reserve(out_.size() + std::min<std::size_t>(count, 1u << 20) * 256);
}

void SnapshotEncoder::Item(const SnapshotItem& item) {
    Number(item.IsContact ? 1 : 0);
    if (!item.IsContact)
        return;
    std::uint32_t begin = 0;
    for (std::uint32_t end : item.Ends) {
        Number(end - begin);
        begin = end;
    }
    Text(item.Texts);
}

void SnapshotEncoder::FolderCount(std::size_t count) {
    Number(count);
}

StoreSnapshot DecodeSnapshot(std::string_view bytes) {
    Reader r(bytes);
    StoreSnapshot s;
    s.DisplayName = r.Text();
    s.RecordKey = r.Bytes();
    r.Folder(s.Root, 0);
    if (!r.AtEnd())
        Corrupt();
    return s;
}

std::vector<SnapshotItem> DecodeItems(std::string_view bytes) {
    Reader r(bytes);
    std::vector<SnapshotItem> items;
    r.Items(items);
    if (!r.AtEnd())
        Corrupt();
    return items;
}

} // namespace outlook::pst
