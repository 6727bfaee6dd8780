#include "outlook/pst/PstNdb.h"

#include "outlook/pst/PstLayout.h"
#include "outlook/pst/PstReading.h"

#include <zlib.h>

#include <array>
#include <cstring>

namespace outlook::pst {
namespace {

using namespace layout;

// The substitution tables of the block encodings, as the format publishes them: the
// permutation applied on encoding (R), the self-inverse middle rotor of the cyclic
// encoding (S); the inverse of R is computed.
constexpr std::uint8_t kCryptR[256] = {
    0x41, 0x36, 0x13, 0x62, 0xA8, 0x21, 0x6E, 0xBB, 0xF4, 0x16, 0xCC, 0x04, 0x7F, 0x64, 0xE8, 0x5D, 0x1E, 0xF2, 0xCB,
    0x2A, 0x74, 0xC5, 0x5E, 0x35, 0xD2, 0x95, 0x47, 0x9E, 0x96, 0x2D, 0x9A, 0x88, 0x4C, 0x7D, 0x84, 0x3F, 0xDB, 0xAC,
    0x31, 0xB6, 0x48, 0x5F, 0xF6, 0xC4, 0xD8, 0x39, 0x8B, 0xE7, 0x23, 0x3B, 0x38, 0x8E, 0xC8, 0xC1, 0xDF, 0x25, 0xB1,
    0x20, 0xA5, 0x46, 0x60, 0x4E, 0x9C, 0xFB, 0xAA, 0xD3, 0x56, 0x51, 0x45, 0x7C, 0x55, 0x00, 0x07, 0xC9, 0x2B, 0x9D,
    0x85, 0x9B, 0x09, 0xA0, 0x8F, 0xAD, 0xB3, 0x0F, 0x63, 0xAB, 0x89, 0x4B, 0xD7, 0xA7, 0x15, 0x5A, 0x71, 0x66, 0x42,
    0xBF, 0x26, 0x4A, 0x6B, 0x98, 0xFA, 0xEA, 0x77, 0x53, 0xB2, 0x70, 0x05, 0x2C, 0xFD, 0x59, 0x3A, 0x86, 0x7E, 0xCE,
    0x06, 0xEB, 0x82, 0x78, 0x57, 0xC7, 0x8D, 0x43, 0xAF, 0xB4, 0x1C, 0xD4, 0x5B, 0xCD, 0xE2, 0xE9, 0x27, 0x4F, 0xC3,
    0x08, 0x72, 0x80, 0xCF, 0xB0, 0xEF, 0xF5, 0x28, 0x6D, 0xBE, 0x30, 0x4D, 0x34, 0x92, 0xD5, 0x0E, 0x3C, 0x22, 0x32,
    0xE5, 0xE4, 0xF9, 0x9F, 0xC2, 0xD1, 0x0A, 0x81, 0x12, 0xE1, 0xEE, 0x91, 0x83, 0x76, 0xE3, 0x97, 0xE6, 0x61, 0x8A,
    0x17, 0x79, 0xA4, 0xB7, 0xDC, 0x90, 0x7A, 0x5C, 0x8C, 0x02, 0xA6, 0xCA, 0x69, 0xDE, 0x50, 0x1A, 0x11, 0x93, 0xB9,
    0x52, 0x87, 0x58, 0xFC, 0xED, 0x1D, 0x37, 0x49, 0x1B, 0x6A, 0xE0, 0x29, 0x33, 0x99, 0xBD, 0x6C, 0xD9, 0x94, 0xF3,
    0x40, 0x54, 0x6F, 0xF0, 0xC6, 0x73, 0xB8, 0xD6, 0x3E, 0x65, 0x18, 0x44, 0x1F, 0xDD, 0x67, 0x10, 0xF1, 0x0C, 0x19,
    0xEC, 0xAE, 0x03, 0xA1, 0x14, 0x7B, 0xA9, 0x0B, 0xFF, 0xF8, 0xA3, 0xC0, 0xA2, 0x01, 0xF7, 0x2E, 0xBC, 0x24, 0x68,
    0x75, 0x0D, 0xFE, 0xBA, 0x2F, 0xB5, 0xD0, 0xDA, 0x3D,
};
constexpr std::uint8_t kCryptS[256] = {
    0x14, 0x53, 0x0F, 0x56, 0xB3, 0xC8, 0x7A, 0x9C, 0xEB, 0x65, 0x48, 0x17, 0x16, 0x15, 0x9F, 0x02, 0xCC, 0x54, 0x7C,
    0x83, 0x00, 0x0D, 0x0C, 0x0B, 0xA2, 0x62, 0xA8, 0x76, 0xDB, 0xD9, 0xED, 0xC7, 0xC5, 0xA4, 0xDC, 0xAC, 0x85, 0x74,
    0xD6, 0xD0, 0xA7, 0x9B, 0xAE, 0x9A, 0x96, 0x71, 0x66, 0xC3, 0x63, 0x99, 0xB8, 0xDD, 0x73, 0x92, 0x8E, 0x84, 0x7D,
    0xA5, 0x5E, 0xD1, 0x5D, 0x93, 0xB1, 0x57, 0x51, 0x50, 0x80, 0x89, 0x52, 0x94, 0x4F, 0x4E, 0x0A, 0x6B, 0xBC, 0x8D,
    0x7F, 0x6E, 0x47, 0x46, 0x41, 0x40, 0x44, 0x01, 0x11, 0xCB, 0x03, 0x3F, 0xF7, 0xF4, 0xE1, 0xA9, 0x8F, 0x3C, 0x3A,
    0xF9, 0xFB, 0xF0, 0x19, 0x30, 0x82, 0x09, 0x2E, 0xC9, 0x9D, 0xA0, 0x86, 0x49, 0xEE, 0x6F, 0x4D, 0x6D, 0xC4, 0x2D,
    0x81, 0x34, 0x25, 0x87, 0x1B, 0x88, 0xAA, 0xFC, 0x06, 0xA1, 0x12, 0x38, 0xFD, 0x4C, 0x42, 0x72, 0x64, 0x13, 0x37,
    0x24, 0x6A, 0x75, 0x77, 0x43, 0xFF, 0xE6, 0xB4, 0x4B, 0x36, 0x5C, 0xE4, 0xD8, 0x35, 0x3D, 0x45, 0xB9, 0x2C, 0xEC,
    0xB7, 0x31, 0x2B, 0x29, 0x07, 0x68, 0xA3, 0x0E, 0x69, 0x7B, 0x18, 0x9E, 0x21, 0x39, 0xBE, 0x28, 0x1A, 0x5B, 0x78,
    0xF5, 0x23, 0xCA, 0x2A, 0xB0, 0xAF, 0x3E, 0xFE, 0x04, 0x8C, 0xE7, 0xE5, 0x98, 0x32, 0x95, 0xD3, 0xF6, 0x4A, 0xE8,
    0xA6, 0xEA, 0xE9, 0xF3, 0xD5, 0x2F, 0x70, 0x20, 0xF2, 0x1F, 0x05, 0x67, 0xAD, 0x55, 0x10, 0xCE, 0xCD, 0xE3, 0x27,
    0x3B, 0xDA, 0xBA, 0xD7, 0xC2, 0x26, 0xD4, 0x91, 0x1D, 0xD2, 0x1C, 0x22, 0x33, 0xF8, 0xFA, 0xF1, 0x5A, 0xEF, 0xCF,
    0x90, 0xB6, 0x8B, 0xB5, 0xBD, 0xC0, 0xBF, 0x08, 0x97, 0x1E, 0x6C, 0xE2, 0x61, 0xE0, 0xC6, 0xC1, 0x59, 0xAB, 0xBB,
    0x58, 0xDE, 0x5F, 0xDF, 0x60, 0x79, 0x7E, 0xB2, 0x8A,
};

const std::array<std::uint8_t, 256>& CryptI() {
    static const auto inverse = [] {
        std::array<std::uint8_t, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[kCryptR[i]] = static_cast<std::uint8_t>(i);
        return t;
    }();
    return inverse;
}

// A tree deeper than this is damage: real files stay at three or four levels.
constexpr int kMaxTreeLevel = 8;
// Pages kept in memory between searches; beyond, the cache starts over.
constexpr std::size_t kPageCacheBytes = 4u << 20;

} // namespace

NodeDatabase::NodeDatabase(const std::filesystem::path& path, std::function<void()> onRead)
    : in_(path, std::ios::binary), onRead_(std::move(onRead)) {
    if (!in_)
        throw FormatError("it cannot be opened");
    in_.seekg(0, std::ios::end);
    const auto end = in_.tellg();
    if (end < 0)
        throw FormatError("its size cannot be read");
    size_ = static_cast<std::uint64_t>(end);
    ReadHeader();
}

void NodeDatabase::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    if (offset > size_ || size > size_ - offset)
        throw FormatError("a reference points past the end of the file");
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size));
    if (!in_ || static_cast<std::size_t>(in_.gcount()) != size)
        throw FormatError("the file cannot be read");
    if (onRead_)
        onRead_();
}

void NodeDatabase::ReadHeader() {
    constexpr std::size_t kAnsiHeader = 512, kUnicodeHeader = 564;
    Bytes h(std::min<std::uint64_t>(size_, kUnicodeHeader));
    ReadAt(0, h.data(), h.size());
    if (h.size() < 24 || std::memcmp(h.data(), kMagic, 4) != 0)
        throw FormatError("it has no header");
    const std::uint16_t client = U16(&h[8]);
    if (client == kClientPab)
        throw NotAStoreError("it is an address book");
    if (client != kClientPst && client != kClientOst)
        throw FormatError("its kind is unknown");
    const std::uint16_t version = U16(&h[10]);
    if (version <= kVersionAnsiMax)
        format_ = FileFormat::Ansi;
    else if (version == kVersionUnicode4k)
        format_ = FileFormat::Unicode4k;
    else if (version >= kVersionUnicodeMin)
        format_ = FileFormat::Unicode;
    else
        throw FormatError("its version is unknown");
    if (h.size() < (format_ == FileFormat::Ansi ? kAnsiHeader : kUnicodeHeader))
        throw FormatError("its header is cut short");
    if (format_ == FileFormat::Ansi) {
        if (Crc(&h[8], 471) != U32(&h[4]))
            throw FormatError("its header's checksum is wrong");
        nbtRoot_ = {U32(&h[184]), U32(&h[188])};
        bbtRoot_ = {U32(&h[192]), U32(&h[196])};
        crypt_ = h[461];
    } else {
        // The checksum over the whole header; the partial one is not kept up to date by
        // every writer of Unicode files.
        if (Crc(&h[8], 516) != U32(&h[524]))
            throw FormatError("its header's checksum is wrong");
        nbtRoot_ = {U64(&h[216]), U64(&h[224])};
        bbtRoot_ = {U64(&h[232]), U64(&h[240])};
        crypt_ = h[513];
    }
    if (crypt_ != kCryptNone && crypt_ != kCryptPermute && crypt_ != kCryptCyclic)
        throw FormatError("its encoding is unknown");
}

const Bytes& NodeDatabase::Page(const PageRef& ref, std::uint8_t ptype) {
    if (auto it = pages_.find(ref.Ib); it != pages_.end() && it->second.size() == PageSize())
        return it->second;
    const std::size_t size = PageSize();
    if (ref.Ib % 512 != 0)
        throw FormatError("a page is not aligned");
    Bytes page(size);
    ReadAt(ref.Ib, page.data(), size);
    std::size_t trailer = 0;
    std::uint64_t bid = 0;
    switch (format_) {
    case FileFormat::Ansi:
        trailer = 500;
        bid = U32(&page[504]);
        break;
    case FileFormat::Unicode:
        trailer = 496;
        bid = U64(&page[504]);
        break;
    case FileFormat::Unicode4k:
        trailer = 4072;
        bid = U64(&page[4080]);
        break;
    }
    if (page[trailer] != ptype || page[trailer + 1] != ptype)
        throw FormatError("a page of a B-tree is of another type");
    if (bid != ref.Bid)
        throw FormatError("a page of a B-tree is not the one referred to");
    if (U16(&page[trailer + 2]) != TrailerSignature(ref.Ib, ref.Bid))
        throw FormatError("a page's signature is wrong");
    // The checksum of a page is not held against it: it covers the page's unused entry
    // slots too, and a page turned away costs every node below it. Type, back pointer,
    // signature, counts and levels are what the search relies on, and those are checked.
    if (pages_.size() * size >= kPageCacheBytes)
        pages_.clear();
    return pages_[ref.Ib] = std::move(page);
}

std::optional<std::size_t> NodeDatabase::Search(PageRef ref, std::uint8_t ptype, std::uint64_t key,
                                                const Bytes*& leaf) {
    const bool ansi = format_ == FileFormat::Ansi;
    const std::size_t idSize = IdSize();
    const std::uint64_t mask = ptype == kPtypeBbt ? ~std::uint64_t{1} : ~std::uint64_t{0};
    int expectedLevel = -1;
    for (;;) {
        const Bytes& page = Page(ref, ptype);
        std::size_t count = 0, entrySize = 0, area = 0;
        int level = 0;
        switch (format_) {
        case FileFormat::Ansi:
            area = 496;
            count = page[496];
            entrySize = page[498];
            level = page[499];
            break;
        case FileFormat::Unicode:
            area = 488;
            count = page[488];
            entrySize = page[490];
            level = page[491];
            break;
        case FileFormat::Unicode4k:
            area = 4056;
            count = U16(&page[4056]);
            entrySize = page[4060];
            level = page[4061];
            break;
        }
        if (level > kMaxTreeLevel || (expectedLevel >= 0 && level != expectedLevel))
            throw FormatError("a B-tree's levels do not descend");
        std::size_t needed = level > 0 ? 3 * idSize : ptype == kPtypeNbt ? (ansi ? 16 : 32) : (ansi ? 12 : 24);
        if (entrySize < needed || count * entrySize > area)
            throw FormatError("a page of a B-tree holds more than it can");
        auto keyAt = [&](std::size_t i) {
            const std::uint8_t* e = &page[i * entrySize];
            return (ansi ? U32(e) : (ptype == kPtypeNbt ? U32(e) : U64(e))) & mask;
        };
        if (level == 0) {
            // Leaves are sorted by key: a binary search finds the entry.
            std::size_t lo = 0, hi = count;
            while (lo < hi) {
                std::size_t mid = (lo + hi) / 2;
                if (keyAt(mid) < (key & mask))
                    lo = mid + 1;
                else
                    hi = mid;
            }
            if (lo < count && keyAt(lo) == (key & mask)) {
                leaf = &page;
                return lo * entrySize;
            }
            return std::nullopt;
        }
        std::size_t chosen = count;
        for (std::size_t i = 0; i < count && keyAt(i) <= (key & mask); ++i)
            chosen = i;
        if (chosen == count)
            return std::nullopt;
        const std::uint8_t* e = &page[chosen * entrySize];
        ref = ansi ? PageRef{U32(e + 4), U32(e + 8)} : PageRef{U64(e + 8), U64(e + 16)};
        expectedLevel = level - 1;
    }
}

std::optional<NodeEntry> NodeDatabase::FindNode(std::uint32_t nid) {
    const Bytes* leaf = nullptr;
    auto at = Search(nbtRoot_, kPtypeNbt, nid, leaf);
    if (!at)
        return std::nullopt;
    const std::uint8_t* e = leaf->data() + *at;
    if (format_ == FileFormat::Ansi)
        return NodeEntry{U32(e), U32(e + 4), U32(e + 8), U32(e + 12)};
    return NodeEntry{U32(e), U64(e + 8), U64(e + 16), U32(e + 24)};
}

std::optional<NodeDatabase::BlockEntry> NodeDatabase::FindBlock(std::uint64_t bid) {
    const Bytes* leaf = nullptr;
    auto at = Search(bbtRoot_, kPtypeBbt, bid, leaf);
    if (!at)
        return std::nullopt;
    const std::uint8_t* e = leaf->data() + *at;
    if (format_ == FileFormat::Ansi)
        return BlockEntry{U32(e), U32(e + 4), U16(e + 8)};
    return BlockEntry{U64(e), U64(e + 8), U16(e + 16)};
}

Bytes NodeDatabase::ReadBlock(std::uint64_t bid) {
    auto entry = FindBlock(bid);
    if (!entry)
        throw FormatError("a block is missing");
    const std::size_t trailerSize = format_ == FileFormat::Ansi ? 12 : format_ == FileFormat::Unicode ? 16 : 24;
    const std::size_t align = format_ == FileFormat::Unicode4k ? 512 : 64;
    const std::size_t total = (entry->Cb + trailerSize + align - 1) / align * align;
    Bytes block(total);
    ReadAt(entry->Ib, block.data(), total);
    const std::uint8_t* t = &block[total - trailerSize];
    const std::uint64_t trailerBid = format_ == FileFormat::Ansi ? U32(t + 4) : U64(t + 8);
    const std::uint32_t crc = format_ == FileFormat::Ansi ? U32(t + 8) : U32(t + 4);
    if (U16(t) != entry->Cb)
        throw FormatError("a block's size disagrees with its index");
    if ((trailerBid & ~std::uint64_t{1}) != (bid & ~std::uint64_t{1}))
        throw FormatError("a block is not the one referred to");
    if (U16(t + 2) != TrailerSignature(entry->Ib, trailerBid))
        throw FormatError("a block's signature is wrong");
    if (Crc(block.data(), entry->Cb) != crc)
        throw FormatError("a block's checksum is wrong");
    block.resize(entry->Cb);
    if (format_ == FileFormat::Unicode4k) {
        // The index and the trailer give the stored size; the trailer alone gives the
        // size before compression. Blocks stored whole have both the same.
        const std::uint16_t inflated = U16(t + 18);
        if (inflated != entry->Cb)
            block = Inflate(block, inflated);
    }
    if ((bid & kBidInternal) == 0)
        Decode(block, bid);
    return block;
}

Bytes NodeDatabase::Inflate(const Bytes& stored, std::size_t inflated) {
    // The trailer's field is 16 bits wide, which also bounds the output below the format's
    // largest block: a damaged stream cannot make more than that.
    if (inflated == 0 || stored.size() < 2)
        throw FormatError("a compressed block is empty");
    // A stream with zlib's two-byte head, or bare deflate data.
    const bool wrapped = (stored[0] & 0x0F) == 8 && (stored[0] >> 4) <= 7 && ((stored[0] << 8) | stored[1]) % 31 == 0;
    z_stream z{};
    if (inflateInit2(&z, wrapped ? MAX_WBITS : -MAX_WBITS) != Z_OK)
        throw FormatError("a compressed block cannot be inflated");
    Bytes out(inflated + 1);
    z.next_in = const_cast<Bytef*>(stored.data());
    z.avail_in = static_cast<uInt>(stored.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    const std::size_t produced = out.size() - z.avail_out;
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw FormatError("a compressed block's stream is damaged");
    if (produced != inflated)
        throw FormatError("a compressed block inflates to another size than its trailer says");
    out.resize(produced);
    return out;
}

void NodeDatabase::Decode(Bytes& data, std::uint64_t bid) const {
    if (crypt_ == kCryptPermute) {
        const auto& inverse = CryptI();
        for (auto& b : data)
            b = inverse[b];
    } else if (crypt_ == kCryptCyclic) {
        const auto key = static_cast<std::uint32_t>(bid);
        auto w = static_cast<std::uint16_t>(key ^ (key >> 16));
        const auto& inverse = CryptI();
        for (auto& b : data) {
            std::uint8_t v = b;
            v = static_cast<std::uint8_t>(v + static_cast<std::uint8_t>(w));
            v = kCryptR[v];
            v = static_cast<std::uint8_t>(v + static_cast<std::uint8_t>(w >> 8));
            v = kCryptS[v];
            v = static_cast<std::uint8_t>(v - static_cast<std::uint8_t>(w >> 8));
            v = inverse[v];
            v = static_cast<std::uint8_t>(v - static_cast<std::uint8_t>(w));
            b = v;
            w = static_cast<std::uint16_t>(w + 1);
        }
    }
}

std::vector<Bytes> NodeDatabase::ReadData(std::uint64_t bid) {
    std::vector<Bytes> out;
    if (bid == 0)
        return out;
    std::uint64_t total = 0;
    CollectData(bid, 3, out, total);
    return out;
}

// The level is the most a tree below this block may still have: it only ever descends,
// so that no data tree can lead back into itself.
void NodeDatabase::CollectData(std::uint64_t bid, int level, std::vector<Bytes>& out, std::uint64_t& total) {
    Bytes block = ReadBlock(bid);
    if ((bid & kBidInternal) == 0) {
        total += block.size();
        // Data repeated through a tree cannot outgrow the file that holds it once.
        if (total > size_)
            throw FormatError("a node's data is larger than the file");
        out.push_back(std::move(block));
        return;
    }
    if (block.size() < 8 || block[0] != kBlockTypeXBlock)
        throw FormatError("a data tree's block is of another type");
    const int blockLevel = block[1];
    if (blockLevel < 1 || blockLevel > 2 || blockLevel >= level)
        throw FormatError("a data tree's levels do not descend");
    const std::size_t count = U16(&block[2]);
    const std::uint32_t expected = U32(&block[4]);
    const std::size_t idSize = IdSize();
    if (8 + count * idSize > block.size())
        throw FormatError("a data tree's block holds more than it can");
    const std::uint64_t before = total;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = &block[8 + i * idSize];
        const std::uint64_t child = idSize == 4 ? U32(e) : U64(e);
        const bool internal = (child & kBidInternal) != 0;
        if (internal != (blockLevel == 2))
            throw FormatError("a data tree's entry is of another kind");
        CollectData(child, blockLevel, out, total);
    }
    if (total - before != expected)
        throw FormatError("a data tree's size disagrees with its blocks");
}

Subnodes NodeDatabase::ReadSubnodes(std::uint64_t bid) {
    Subnodes out;
    if (bid != 0)
        CollectSubnodes(bid, 2, out);
    return out;
}

void NodeDatabase::CollectSubnodes(std::uint64_t bid, int level, Subnodes& out) {
    if ((bid & kBidInternal) == 0)
        throw FormatError("a subnode tree's block is not internal");
    Bytes block = ReadBlock(bid);
    if (block.size() < 4 || block[0] != kBlockTypeSubnodes)
        throw FormatError("a subnode tree's block is of another type");
    const int blockLevel = block[1];
    if (blockLevel >= level)
        throw FormatError("a subnode tree's levels do not descend");
    const std::size_t count = U16(&block[2]);
    const bool ansi = format_ == FileFormat::Ansi;
    const std::size_t head = ansi ? 4 : 8, idSize = IdSize();
    const std::size_t entrySize = (blockLevel == 0 ? 3 : 2) * idSize;
    if (head + count * entrySize > block.size())
        throw FormatError("a subnode tree's block holds more than it can");
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = &block[head + i * entrySize];
        auto id = [&](int k) { return ansi ? U32(e + 4 * k) : U64(e + 8 * k); };
        const auto nid = static_cast<std::uint32_t>(id(0));
        if (blockLevel == 0)
            out[nid] = SubnodeEntry{id(1), id(2)};
        else
            CollectSubnodes(id(1), blockLevel, out);
    }
}

} // namespace outlook::pst
