// The writer's files as other readers see them, and the reader's handling of what
// Outlook stores besides whole Unicode texts: code-page texts and address parts.
#include "PstTestSupport.h"

#include "outlook/CodePage.h"
#include "outlook/pst/AnsiText.h"
#include "outlook/pst/ContactProperties.h"
#include "outlook/pst/PstOutlook.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

using namespace outlook;

namespace {

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool HaveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(PstWriter, DebianToolsReadTheWrittenStore) {
    if (!HaveTool("pffexport") || !HaveTool("pffinfo"))
        GTEST_SKIP() << "pffinfo/pffexport (package pff-tools) are not installed.";
    psttest::ScratchDir dir;
    auto paths = psttest::WriteStores(dir, fake::ParseOutlookDescription(R"desc(
store "Tools"
  folder "Kontakte" IPF.Contact
    contact
      FullName "Иван Петров"
      FileAs "Петров, Иван"
      Email1Address "ivan@example.ru"
    item IPM.DistList
      Subject "Freunde"
    folder "Nested" IPF.Contact
      contact
        FullName "Nested One"
  folder "Inbox" IPF.Note
)desc"));
    ASSERT_EQ(std::system(("pffinfo '" + paths[0] + "' >/dev/null 2>&1").c_str()), 0);
    const std::string target = dir.File("export");
    const std::string log = dir.File("export.log");
    ASSERT_EQ(std::system(("pffexport -m all -t '" + target + "' '" + paths[0] + "' >'" + log + "' 2>&1").c_str()), 0);
    // pffexport goes on past what it cannot read; it only says so.
    EXPECT_EQ(Slurp(log).find("unable"), std::string::npos) << Slurp(log);

    const std::filesystem::path top = target + ".export/Top of Personal Folders";
    EXPECT_TRUE(std::filesystem::is_directory(top / "Inbox"));
    std::string contact = Slurp(top / "Kontakte" / "Contact00001" / "Contact.txt");
    EXPECT_NE(contact.find("Иван Петров"), std::string::npos) << contact;
    EXPECT_NE(contact.find("Петров, Иван"), std::string::npos) << contact;
    EXPECT_NE(contact.find("ivan@example.ru"), std::string::npos) << contact;
    EXPECT_TRUE(std::filesystem::exists(top / "Kontakte" / "DistributionList00002"));
    EXPECT_NE(Slurp(top / "Kontakte" / "Nested" / "Contact00001" / "Contact.txt").find("Nested One"),
              std::string::npos);
}

std::uint64_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<std::uint64_t>(b[at + static_cast<std::size_t>(i)]) << (8 * i);
    return v;
}

std::uint32_t Crc(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t size) {
    std::uint32_t c = 0;
    for (std::size_t i = at; i < at + size; ++i) {
        c ^= b[i];
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c;
}

// What no reader here checks but Outlook relies on: the allocation maps agree with the
// header and with the blocks of the block B-tree, and every block's trailer and page's
// checksum are right.
void CheckLayout(const std::vector<std::uint8_t>& f) {
    constexpr std::size_t kFirstMap = 0x4400, kRegion = 0x3E000;
    ASSERT_GE(f.size(), kFirstMap + kRegion);
    EXPECT_EQ(Le(f, 184, 8), f.size());
    EXPECT_EQ((f.size() - kFirstMap) % kRegion, 0u);
    EXPECT_EQ(f[248], 0x02); // maps valid
    const std::size_t lastMap = Le(f, 192, 8);
    std::uint64_t freeBytes = 0;
    auto taken = [&](std::size_t offset) {
        std::size_t region = (offset - kFirstMap) / kRegion, unit = (offset - kFirstMap) % kRegion / 64;
        return (f[kFirstMap + region * kRegion + unit / 8] & (0x80 >> (unit % 8))) != 0;
    };
    for (std::size_t map = kFirstMap; map < f.size(); map += kRegion) {
        SCOPED_TRACE(map);
        EXPECT_EQ(f[map + 496], 0x84);
        EXPECT_EQ(Le(f, map + 500, 4), Crc(f, map, 496));
        EXPECT_EQ(Le(f, map + 504, 8), map);
        for (std::size_t i = 0; i < 496 * 8; ++i)
            freeBytes += (f[map + i / 8] & (0x80 >> (i % 8))) ? 0 : 64;
        if (map + kRegion >= f.size()) {
            EXPECT_EQ(map, lastMap);
        }
    }
    EXPECT_EQ(Le(f, 200, 8), freeBytes);

    int blocks = 0;
    std::function<void(std::size_t, int)> walk = [&](std::size_t page, int depth) {
        ASSERT_LT(depth, 8);
        ASSERT_TRUE(taken(page)) << page;
        EXPECT_EQ(f[page + 496], 0x80);
        EXPECT_EQ(Le(f, page + 500, 4), Crc(f, page, 496));
        const std::size_t count = f[page + 488], size = f[page + 490], level = f[page + 491];
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t e = page + i * size;
            if (level > 0) {
                walk(Le(f, e + 16, 8), depth + 1);
                continue;
            }
            const std::uint64_t bid = Le(f, e, 8), ib = Le(f, e + 8, 8), cb = Le(f, e + 16, 2);
            const std::size_t trailer = ib + (cb + 16 + 63) / 64 * 64 - 16;
            ASSERT_LE(trailer + 16, f.size());
            for (std::size_t at = ib; at < trailer + 16; at += 64)
                ASSERT_TRUE(taken(at)) << "block " << bid << " at " << ib;
            EXPECT_EQ(Le(f, trailer, 2), cb);
            EXPECT_EQ(Le(f, trailer + 4, 4), Crc(f, ib, cb));
            EXPECT_EQ(Le(f, trailer + 8, 8), bid);
            ++blocks;
        }
    };
    walk(Le(f, 240, 8), 0);
    EXPECT_GT(blocks, 10000);
}

// Enough contacts in one folder that every structure grows past its single-level form:
// heaps over several blocks, BTHs and B-trees with index levels, row data in XBLOCKs,
// allocation maps in several regions.
TEST(PstWriter, TenThousandContactsInOneFolderReadBack) {
    pstwriter::Store store;
    store.DisplayName = u"Big";
    pstwriter::Folder contacts;
    contacts.Name = u"Contacts";
    contacts.ContainerClass = u"IPF.Contact";
    for (int i = 0; i < 10000; ++i) {
        pstwriter::Message m;
        m.Properties.push_back(pstwriter::Property::Text(0x001A, u"IPM.Contact"));
        std::u16string n = Utf8ToUtf16(std::to_string(i));
        m.Properties.push_back(pstwriter::Property::Text(0x3001, u"Person " + n));
        m.Properties.push_back(pstwriter::Property::Text(0x8083, u"p" + n + u"@example.com", true));
        contacts.Messages.push_back(std::move(m));
    }
    store.Top.Folders.push_back(std::move(contacts));
    psttest::ScratchDir dir;
    pstwriter::WritePstFile(store, dir.File("big.pst"));
    EXPECT_GT(std::filesystem::file_size(dir.File("big.pst")), 8u * 0x3E000);

    CheckLayout(psttest::ReadBytes(dir.File("big.pst")));

    auto app = pst::MakePstApplication({dir.File("big.pst")});
    app->Connect();
    auto folder = app->Session()->Folders()->GetFirst()->Folders()->GetFirst();
    auto items = folder->Items();
    ASSERT_EQ(items->Count(), 10000);
    int i = 0;
    for (auto item = items->GetFirst(); item; item = items->GetNext(), ++i) {
        auto contact = item->QueryContact();
        ASSERT_NE(contact, nullptr);
        std::u16string n = Utf8ToUtf16(std::to_string(i));
        ASSERT_EQ(contact->Get(ContactProperty::FullName), u"Person " + n);
        ASSERT_EQ(contact->Get(ContactProperty::Email1Address), u"p" + n + u"@example.com");
    }
    EXPECT_EQ(i, 10000);
}

pstwriter::Message Contact(std::vector<pstwriter::Property> properties) {
    pstwriter::Message m;
    m.Properties.push_back(pstwriter::Property::Text(0x001A, u"IPM.Contact"));
    for (auto& p : properties)
        m.Properties.push_back(std::move(p));
    return m;
}

std::vector<std::unique_ptr<ContactItem>> ReadContacts(const pstwriter::Store& store) {
    static psttest::ScratchDir dir;
    static int n = 0;
    std::string path = dir.File("c" + std::to_string(++n) + ".pst");
    pstwriter::WritePstFile(store, path);
    auto app = pst::MakePstApplication({path});
    app->Connect();
    auto items = app->Session()->Folders()->GetFirst()->Folders()->GetFirst()->Items();
    std::vector<std::unique_ptr<ContactItem>> out;
    for (auto item = items->GetFirst(); item; item = items->GetNext())
        out.push_back(item->QueryContact());
    return out;
}

pstwriter::Store OneFolder(std::vector<pstwriter::Message> messages) {
    pstwriter::Store store;
    store.DisplayName = u"Store";
    pstwriter::Folder f;
    f.Name = u"Contacts";
    f.ContainerClass = u"IPF.Contact";
    f.Messages = std::move(messages);
    store.Top.Folders.push_back(std::move(f));
    return store;
}

TEST(PstReader, CodePageTextsArriveAsUtf16) {
    using pstwriter::Property;
    auto contacts = ReadContacts(OneFolder({
        // The item names its code page.
        Contact({Property::Ansi(0x3001, pst::EncodeAnsi(u"Иван Петров", 1251)), Property::Long(0x3FFD, 1251),
                 Property::Ansi(0x8083, "ivan@example.ru", true)}),
        // No code page recorded: Windows-1252, whose 0x80..0x9F are not Latin-1.
        Contact({Property::Ansi(0x3001, "Zo\xEB \x80 \x93quoted\x94")}),
        Contact({Property::Ansi(0x3001, pst::EncodeAnsi(u"山田太郎", 932)), Property::Long(0x3FFD, 932)}),
    }));
    ASSERT_EQ(contacts.size(), 3u);
    EXPECT_EQ(contacts[0]->Get(ContactProperty::FullName), u"Иван Петров");
    EXPECT_EQ(contacts[0]->Get(ContactProperty::Email1Address), u"ivan@example.ru");
    EXPECT_EQ(contacts[1]->Get(ContactProperty::FullName), u"Zoë € “quoted”");
    EXPECT_EQ(contacts[2]->Get(ContactProperty::FullName), u"山田太郎");
}

// 8-bit texts are read in the message's code page, else the store's, else Windows-1252.
// PidTagInternetCodepage is the code page of the body alone: Outlook writes ISO-8859-1
// there for Windows-1252 texts, and a reader that took it would lose ’ “ ” € œ.
TEST(PstReader, EightBitTextsAreReadInTheMessageCodePageElseTheStoresNeverTheInternetOne) {
    using pstwriter::Property;
    using CodePage = std::optional<std::uint32_t>;
    const std::string bytes = "Zo\xE9 O\x92Hara \x93\x80\x94 \x9C";
    ASSERT_EQ(bytes, pst::EncodeAnsi(u"Zoé O’Hara “€” œ", 1252));
    const std::u16string asWestern = u"Zoé O’Hara “€” œ", asCentral = u"Zoé O’Hara “€” ś";
    const CodePage messageCodePages[] = {1252, std::nullopt};
    const CodePage internetCodePages[] = {28591, 20127, 65001, std::nullopt};

    psttest::ScratchDir dir;
    for (CodePage storeCodePage : {CodePage{}, CodePage{1250}}) {
        SCOPED_TRACE(storeCodePage ? "store code page 1250" : "no store code page");
        pstwriter::Store store;
        store.Properties.push_back(Property::Ansi(0x3001, "Zo\xEB\x92s store \x9C"));
        if (storeCodePage)
            store.Properties.push_back(Property::Long(0x3FFD, *storeCodePage));
        pstwriter::Folder contacts{u"", u"IPF.Contact", {}, {}};
        contacts.Properties.push_back(Property::Ansi(0x3001, "Kontakte \x93Zo\xEB\x94 \x9C"));
        for (CodePage message : messageCodePages)
            for (CodePage internet : internetCodePages) {
                pstwriter::Message m = Contact({Property::Ansi(0x3001, bytes)});
                if (message)
                    m.Properties.push_back(Property::Long(0x3FFD, *message));
                if (internet)
                    m.Properties.push_back(Property::Long(0x3FDE, *internet));
                contacts.Messages.push_back(std::move(m));
            }
        pstwriter::Folder cyrillic{u"", u"IPF.Contact", {}, {}};
        cyrillic.Properties = {Property::Ansi(0x3001, pst::EncodeAnsi(u"Контакты", 1251)),
                               Property::Long(0x3FFD, 1251)};
        store.Top.Folders = {std::move(contacts), std::move(cyrillic)};
        const std::string path = dir.File(storeCodePage ? "central.pst" : "western.pst");
        pstwriter::WritePstFile(store, path);

        auto app = pst::MakePstApplication({path});
        app->Connect();
        auto root = app->Session()->Folders()->GetFirst();
        const bool central = storeCodePage.has_value();
        EXPECT_EQ(root->Name(), central ? u"Zoë’s store ś" : u"Zoë’s store œ");
        auto folders = root->Folders();
        auto folder = folders->GetFirst();
        EXPECT_EQ(folder->Name(), central ? u"Kontakte “Zoë” ś" : u"Kontakte “Zoë” œ");
        EXPECT_EQ(folders->GetNext()->Name(), u"Контакты");
        auto items = folder->Items();
        auto item = items->GetFirst();
        for (CodePage message : messageCodePages)
            for (CodePage internet : internetCodePages) {
                SCOPED_TRACE("message code page " + (message ? std::to_string(*message) : "absent") +
                             ", Internet code page " + (internet ? std::to_string(*internet) : "absent"));
                ASSERT_NE(item, nullptr);
                EXPECT_EQ(item->QueryContact()->Get(ContactProperty::FullName),
                          message || !central ? asWestern : asCentral);
                item = items->GetNext();
            }
        EXPECT_EQ(item, nullptr);
    }
}

TEST(PstReader, AddressesAreComposedFromTheirPartsWhenTheWholeIsAbsent) {
    using pstwriter::Property;
    auto contacts = ReadContacts(OneFolder({
        Contact({Property::Text(0x3A5D, u"12 Elm Street"), Property::Text(0x3A59, u"Springfield"),
                 Property::Text(0x3A5C, u"IL"), Property::Text(0x3A5B, u"62701"), Property::Text(0x3A5A, u"USA"),
                 // Outlook's own business parts are named properties.
                 Property::Text(0x8045, u"1 Work Way"), Property::Text(0x8046, u"Chicago"),
                 Property::Text(0x8048, u"60601", true)}),
        // The composed text wins over the parts; tagged business parts stand in for named ones.
        Contact({Property::Text(0x801A, u"As Outlook wrote it", true), Property::Text(0x3A59, u"Ignored"),
                 Property::Text(0x3A29, u"Mailing Road 2"), Property::Text(0x3A26, u"Canada")}),
        Contact({Property::Text(0x3A5B, u"10115"), Property::Text(0x3A5A, u"Deutschland")}),
    }));
    ASSERT_EQ(contacts.size(), 3u);
    EXPECT_EQ(contacts[0]->Get(ContactProperty::HomeAddress), u"12 Elm Street\r\nSpringfield, IL  62701\r\nUSA");
    // 0x8045/0x8046 were written as tags above, not named: only the named postal code counts.
    EXPECT_EQ(contacts[0]->Get(ContactProperty::BusinessAddress), u"60601");
    EXPECT_EQ(contacts[1]->Get(ContactProperty::HomeAddress), u"As Outlook wrote it");
    EXPECT_EQ(contacts[1]->Get(ContactProperty::BusinessAddress), u"Mailing Road 2\r\nCanada");
    EXPECT_EQ(contacts[2]->Get(ContactProperty::HomeAddress), u"10115\r\nDeutschland");
    EXPECT_TRUE(contacts[2]->Get(ContactProperty::BusinessAddress).empty());
}

} // namespace
