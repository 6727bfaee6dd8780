#include "outlook/pst/PstLtp.h"

#include "outlook/pst/PstLayout.h"
#include "outlook/pst/PstReading.h"

#include <set>

namespace outlook::pst {
namespace {

using namespace layout;

constexpr int kMaxBthLevels = 8;

// A B-tree on a heap: every record reached once, in key order.
class Bth {
public:
    Bth(const Heap& heap, std::uint32_t hid) : heap_(heap) {
        ByteSpan h = heap.Item(hid);
        if (h.size() < 8 || h[0] != kClientBth)
            throw FormatError("a B-tree on a heap has no header");
        keySize_ = h[1];
        dataSize_ = h[2];
        levels_ = h[3];
        root_ = U32(&h[4]);
        if (keySize_ == 0 || keySize_ > 16 || dataSize_ == 0 || dataSize_ > 32 || levels_ > kMaxBthLevels)
            throw FormatError("a B-tree on a heap has an impossible shape");
    }
    std::size_t KeySize() const { return keySize_; }
    std::size_t DataSize() const { return dataSize_; }

    template <typename F> void ForEach(F&& f) const {
        if (root_ == 0)
            return;
        std::set<std::uint32_t> seen;
        Walk(root_, levels_, seen, f);
    }

private:
    template <typename F> void Walk(std::uint32_t hid, int level, std::set<std::uint32_t>& seen, F& f) const {
        // Each record of a tree is below one parent: a heap item met twice is a loop.
        if (!seen.insert(hid).second)
            throw FormatError("a B-tree on a heap leads back into itself");
        ByteSpan items = heap_.Item(hid);
        const std::size_t size = keySize_ + (level > 0 ? 4 : dataSize_);
        if (items.size() % size != 0)
            throw FormatError("a B-tree on a heap has a cut record");
        for (std::size_t at = 0; at < items.size(); at += size) {
            if (level > 0)
                Walk(U32(&items[at + keySize_]), level - 1, seen, f);
            else
                f(items.subspan(at, keySize_), items.subspan(at + keySize_, dataSize_));
        }
    }

    const Heap& heap_;
    std::size_t keySize_ = 0, dataSize_ = 0;
    int levels_ = 0;
    std::uint32_t root_ = 0;
};

bool FitsInEntry(std::uint16_t type) {
    switch (type) {
    case 0x0002: // PtypInteger16
    case 0x0003: // PtypInteger32
    case 0x0004: // PtypFloating32
    case 0x000A: // PtypErrorCode
    case 0x000B: // PtypBoolean
        return true;
    default:
        return false;
    }
}

Heap HeapOf(NodeDatabase& db, const NodeEntry& node) {
    return Heap(db.ReadData(node.BidData), db.WideHeapIds());
}

} // namespace

Heap::Heap(std::vector<Bytes> blocks, bool wideIds) : blocks_(std::move(blocks)), wideIds_(wideIds) {
    if (blocks_.empty() || blocks_[0].size() < 12 || blocks_[0][2] != kHeapSignature)
        throw FormatError("a node's data is not a heap");
}

std::uint32_t Heap::UserRoot() const {
    return U32(&blocks_[0][4]);
}

ByteSpan Heap::Item(std::uint32_t hid) const {
    if ((hid & kNidTypeMask) != kNidTypeHid)
        throw FormatError("a heap id is of another type");
    const std::size_t index = wideIds_ ? (hid >> 5) & 0x3FFF : (hid >> 5) & 0x7FF;
    const std::size_t blockIndex = wideIds_ ? hid >> 19 : hid >> 16;
    if (index == 0 || blockIndex >= blocks_.size())
        throw FormatError("a heap id points outside the heap");
    const Bytes& b = blocks_[blockIndex];
    if (b.size() < 2)
        throw FormatError("a heap block is cut short");
    const std::size_t map = U16(&b[0]);
    if (map + 4 > b.size())
        throw FormatError("a heap's page map lies outside its block");
    const std::size_t count = U16(&b[map]);
    if (index > count || map + 4 + (count + 1) * 2 > b.size())
        throw FormatError("a heap id points outside the heap");
    const std::size_t begin = U16(&b[map + 4 + (index - 1) * 2]);
    const std::size_t end = U16(&b[map + 4 + index * 2]);
    if (begin > end || end > map)
        throw FormatError("a heap item lies outside its block");
    return ByteSpan(b).subspan(begin, end - begin);
}

PropertyContext::PropertyContext(NodeDatabase& db, const NodeEntry& node)
    : db_(db), node_(node), heap_(HeapOf(db, node)) {
    if (heap_.ClientSignature() != kClientProperties)
        throw FormatError("an object's properties are not a property context");
    Bth bth(heap_, heap_.UserRoot());
    if (bth.KeySize() != 2 || bth.DataSize() != 6)
        throw FormatError("a property context has records of another size");
    bth.ForEach([&](ByteSpan key, ByteSpan data) {
        values_.push_back({U16(key.data()), U16(data.data()), U32(data.data() + 2)});
    });
}

const PropertyValue* PropertyContext::Find(std::uint16_t id) const {
    for (const PropertyValue& v : values_)
        if (v.Id == id)
            return &v;
    return nullptr;
}

Bytes PropertyContext::Data(const PropertyValue& value) {
    if (FitsInEntry(value.Type)) {
        Bytes b(4);
        for (int i = 0; i < 4; ++i)
            b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value.Value >> (8 * i));
        return b;
    }
    if (value.Value == 0)
        return {};
    if ((value.Value & kNidTypeMask) == kNidTypeHid) {
        ByteSpan item = heap_.Item(value.Value);
        return Bytes(item.begin(), item.end());
    }
    if (!subnodes_)
        subnodes_ = db_.ReadSubnodes(node_.BidSub);
    return ReadSubnodeData(db_, *subnodes_, value.Value);
}

Bytes ReadSubnodeData(NodeDatabase& db, const Subnodes& subnodes, std::uint32_t nid) {
    auto it = subnodes.find(nid);
    if (it == subnodes.end())
        throw FormatError("a subnode is missing");
    Bytes out;
    for (Bytes& block : db.ReadData(it->second.BidData))
        out.insert(out.end(), block.begin(), block.end());
    return out;
}

std::vector<std::uint32_t> ReadTableRowIds(NodeDatabase& db, const NodeEntry& node) {
    Heap heap(db.ReadData(node.BidData), db.WideHeapIds());
    if (heap.ClientSignature() != kClientTable)
        throw FormatError("a table is not a table context");
    ByteSpan info = heap.Item(heap.UserRoot());
    if (info.size() < 22 || info[0] != kClientTable || info.size() < 22 + std::size_t{info[1]} * 8)
        throw FormatError("a table context has no header");
    std::vector<std::uint32_t> ids;
    const std::uint32_t rowIndex = U32(&info[10]);
    if (rowIndex == 0)
        return ids;
    // The row index maps each row id to its row, sorted by row id: the ids alone are the
    // list, and the rows themselves (every column of every row) need not be read.
    Bth bth(heap, rowIndex);
    if (bth.KeySize() != 4)
        throw FormatError("a table's row index has keys of another size");
    bth.ForEach([&](ByteSpan key, ByteSpan) { ids.push_back(U32(key.data())); });
    return ids;
}

} // namespace outlook::pst
