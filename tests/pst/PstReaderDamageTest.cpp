// Damage that libpff cannot judge for us: structures that lead back into themselves, and
// compressed blocks that do not inflate to what their trailers say. Our reader must
// notice them, cost only what depends on them, and never loop.
#include "PstTestSupport.h"

#include "outlook/pst/PstFileReader.h"
#include "outlook/pst/PstLayout.h"
#include "outlook/pst/PstSnapshot.h"

#include <gtest/gtest.h>

#include <functional>

using namespace outlook;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint16_t Get16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint64_t Get64(const Bytes& b, std::size_t at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}
void Put(Bytes& b, std::size_t at, std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

pstwriter::Message Contact(const std::u16string& name) {
    return {false, {pstwriter::Property::Text(0x001A, u"IPM.Contact"), pstwriter::Property::Text(0x3001, name)}};
}

pst::StoreSnapshot ReadBack(const Bytes& bytes) {
    psttest::ScratchDir dir;
    const std::string path = dir.File("damaged.pst");
    psttest::WriteBytes(path, bytes);
    return pst::DecodeSnapshot(pst::ReadStore(path));
}

// The store's one contact folder read with its item "Kept" alone, the damaged one counted
// as left out.
void ExpectOnlyKeptRead(const pst::StoreSnapshot& s) {
    ASSERT_EQ(s.Root.Folders.size(), 1u);
    const pst::SnapshotFolder& contacts = s.Root.Folders[0];
    ASSERT_EQ(contacts.Items.size(), 1u);
    EXPECT_EQ(contacts.Items[0].Get(ContactProperty::FullName), u"Kept");
    EXPECT_EQ(contacts.SkippedItems, 1u);
}

// The first XBLOCK of the file made to list itself as its first data block.
bool PointFirstDataTreeAtItself(Bytes& b) {
    for (std::size_t at = 0x4400; at + 64 <= b.size(); at += 64) {
        if (b[at] != pst::layout::kBlockTypeXBlock || b[at + 1] != 1)
            continue;
        const std::size_t cb = 8 + std::size_t{Get16(b, at + 2)} * 8;
        const std::size_t trailer = at + (cb + 16 + 63) / 64 * 64 - 16;
        if (trailer + 16 > b.size() || Get16(b, trailer) != cb)
            continue;
        const std::uint64_t bid = Get64(b, trailer + 8);
        if ((bid & pst::layout::kBidInternal) == 0)
            continue;
        Put(b, at + 8, bid, 8);
        Put(b, trailer + 4, pst::layout::Crc(&b[at], cb), 4);
        return true;
    }
    return false;
}

TEST(PstReaderDamage, ADataTreeThatListsItselfCostsOnlyItsItem) {
    pstwriter::Store store;
    store.Top.Folders.push_back(
        pstwriter::Folder{u"Contacts", u"IPF.Contact", {}, {Contact(std::u16string(20000, u'L')), Contact(u"Kept")}});
    Bytes bytes = pstwriter::WritePst(store);
    ASSERT_TRUE(PointFirstDataTreeAtItself(bytes));
    ExpectOnlyKeptRead(ReadBack(bytes));
}

// A page of the node B-tree whose entries lead back to itself, or to the block B-tree's
// root, a page of the other tree: the store cannot be read, and saying so is immediate.
TEST(PstReaderDamage, BTreePagesThatLeadBackOrAcrossFailTheStore) {
    pstwriter::Store store;
    pstwriter::Folder contacts{u"Contacts", u"IPF.Contact", {}, {}};
    for (int i = 0; i < 400; ++i)
        contacts.Messages.push_back(Contact(u"Someone"));
    store.Top.Folders.push_back(std::move(contacts));
    const Bytes original = pstwriter::WritePst(store);
    struct Case {
        const char* name;
        std::size_t targetBid, targetIb; // header offsets of the BREF to point at
        const char* reason;
    };
    const Case cases[] = {
        {"into itself", 216, 224, "levels do not descend"},
        {"into the other tree", 232, 240, "of another type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = original;
        const std::uint64_t rootIb = Get64(b, 224);
        ASSERT_GT(b[rootIb + 491], 0) << "the node B-tree needs more than one level";
        for (std::size_t i = 0; i < b[rootIb + 488]; ++i) {
            Put(b, rootIb + i * 24 + 8, Get64(b, c.targetBid), 8);
            Put(b, rootIb + i * 24 + 16, Get64(b, c.targetIb), 8);
        }
        try {
            ReadBack(b);
            ADD_FAILURE() << "read";
        } catch (const OutlookError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

// The trailer of the first compressed block of a 4 KB-page file that inflates to `inflated`
// bytes; 0 where there is none. Blocks begin at 512-byte boundaries.
std::size_t CompressedTrailer(const Bytes& b, std::uint16_t inflated) {
    for (std::size_t at = 0x22000; at + 512 <= b.size(); at += 512) {
        if (b[at] != 0x78) // a zlib stream's first byte
            continue;
        for (std::size_t end = at + 512; end <= b.size() && end - at <= 65536; end += 512) {
            const std::size_t t = end - 24, cb = Get16(b, t);
            if (cb + 24 > end - at || cb + 24 + 512 <= end - at || Get16(b, t + 18) != inflated || cb == inflated)
                continue;
            if (Get16(b, t + 2) == pst::layout::TrailerSignature(at, Get64(b, t + 8)))
                return t;
        }
    }
    return 0;
}

// A contact whose name fills compressed blocks of exactly the largest data size: the trailer
// lies about the size, or the stream is damaged (its checksum made right). Only that contact
// is lost.
TEST(PstReaderDamage, ACompressedBlockThatDoesNotInflateRightCostsOnlyItsItem) {
    pstwriter::Store store;
    store.Top.Folders.push_back(
        pstwriter::Folder{u"Contacts", u"IPF.Contact", {}, {Contact(std::u16string(20000, u'L')), Contact(u"Kept")}});
    const Bytes original = pstwriter::WritePst(store, {true, true, true});
    {
        pst::StoreSnapshot s = ReadBack(original);
        ASSERT_EQ(s.Root.Folders.size(), 1u);
        ASSERT_EQ(s.Root.Folders[0].Items.size(), 2u);
        EXPECT_EQ(s.Root.Folders[0].Items[0].Get(ContactProperty::FullName), std::u16string(20000, u'L'));
    }
    const std::size_t trailer = CompressedTrailer(original, 8176);
    ASSERT_NE(trailer, 0u) << "no compressed block of the long name";
    const std::size_t cb = Get16(original, trailer);
    const std::size_t start = trailer + 24 - (cb + 24 + 511) / 512 * 512;
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    const Case cases[] = {
        {"inflates to less than it says", [&](Bytes& b) { Put(b, trailer + 18, 8177, 2); }},
        {"inflates to more than it says", [&](Bytes& b) { Put(b, trailer + 18, 4000, 2); }},
        {"stream damaged",
         [&](Bytes& b) {
             for (std::size_t i = 2; i < cb; ++i)
                 b[start + i] = static_cast<std::uint8_t>(b[start + i] ^ 0x5A);
             Put(b, trailer + 4, pst::layout::Crc(&b[start], cb), 4);
         }},
        {"stream's own checksum wrong",
         [&](Bytes& b) {
             b[start + cb - 1] = static_cast<std::uint8_t>(b[start + cb - 1] ^ 0x01);
             Put(b, trailer + 4, pst::layout::Crc(&b[start], cb), 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = original;
        c.damage(b);
        ExpectOnlyKeptRead(ReadBack(b));
    }
}

} // namespace
