// Files that are missing, not Outlook data files, or damaged: each must end in an
// OutlookError naming the file, never in a crash or a hang of the program.
#include "PstTestSupport.h"

#include "outlook/pst/PstOutlook.h"

#include <gtest/gtest.h>

#include <random>

using namespace outlook;

namespace {

struct Outcome {
    bool Failed = false;
    std::int32_t Code = 0;
    std::string Message;
};

Outcome Open(const std::string& path, std::chrono::milliseconds timeout = std::chrono::milliseconds(60000),
             bool allItems = true) {
    auto app = pst::MakePstApplication({path}, pst::PstOptions{timeout});
    Outcome o;
    bool connecting = true;
    try {
        app->Connect();
        connecting = false;
        psttest::Dump(*app, allItems);
    } catch (const OutlookError& e) {
        o.Failed = true;
        o.Code = e.ResultCode();
        o.Message = e.what();
        // A failed Connect leaves nothing connected; a later failed call does not disconnect.
        EXPECT_EQ(app->Connected(), !connecting);
    }
    return o;
}

TEST(PstErrors, FilesThatAreNotOutlookDataFiles) {
    psttest::ScratchDir dir;
    psttest::WriteBytes(dir.File("empty.pst"), {});
    psttest::WriteBytes(dir.File("text.pst"), {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'});
    std::vector<std::uint8_t> head{'!', 'B', 'D', 'N', 0, 0, 0, 0, 'S', 'M'};
    psttest::WriteBytes(dir.File("head-only.pst"), head);
    std::filesystem::create_directories(dir.File("folder.pst"));
    std::vector<std::uint8_t> addressBook(600, 0);
    std::copy_n("!BDN\0\0\0\0AB", 10, addressBook.begin());
    psttest::WriteBytes(dir.File("book.pab"), addressBook);

    struct Case {
        std::string path;
        std::int32_t code;
        std::string message;
    };
    const Case cases[] = {
        {dir.File("missing.pst"), hresult::STG_E_FILENOTFOUND_,
         "The Outlook data file \"" + dir.File("missing.pst") + "\" does not exist."},
        {dir.File("empty.pst"), hresult::MAPI_E_CORRUPT_DATA_,
         "\"" + dir.File("empty.pst") + "\" is not an Outlook data file."},
        {dir.File("text.pst"), hresult::MAPI_E_CORRUPT_DATA_,
         "\"" + dir.File("text.pst") + "\" is not an Outlook data file."},
        {dir.File("book.pab"), hresult::MAPI_E_CORRUPT_DATA_,
         "\"" + dir.File("book.pab") + "\" is not an Outlook data file."},
        {dir.File("folder.pst"), hresult::E_INVALIDARG_,
         "\"" + dir.File("folder.pst") + "\" is a folder, not an Outlook data file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Outcome o = Open(c.path);
        EXPECT_TRUE(o.Failed);
        EXPECT_EQ(o.Code, c.code);
        EXPECT_EQ(o.Message, c.message);
    }
    // Magic bytes alone pass the first check; the reader then finds the rest missing.
    Outcome o = Open(dir.File("head-only.pst"));
    EXPECT_TRUE(o.Failed);
    EXPECT_EQ(o.Code, hresult::MAPI_E_CORRUPT_DATA_);
    EXPECT_EQ(o.Message.rfind("The Outlook data file \"" + dir.File("head-only.pst") + "\" is damaged: ", 0), 0u)
        << o.Message;
}

TEST(PstErrors, ABadFileCostsOnlyItsOwnStore) {
    psttest::ScratchDir dir;
    auto good = psttest::WriteStores(dir, fake::ParseOutlookDescription("store \"Good\"\n"), "good.pst");
    auto app = pst::MakePstApplication({dir.File("early.pst"), good[0], dir.File("later.pst")});
    app->Connect();
    EXPECT_EQ(app->Session()->Folders()->Count(), 1);
    EXPECT_EQ(app->Session()->Folders()->GetFirst()->Name(), u"Good");
    const std::vector<std::string> expected{
        "The Outlook data file \"" + dir.File("early.pst") + "\" does not exist.",
        "The Outlook data file \"" + dir.File("later.pst") + "\" does not exist.",
    };
    EXPECT_EQ(app->OpenFailures(), expected);
}

TEST(PstErrors, NoReadableFileFailsTheConnectionWithEveryReasonAndASecondConnectTriesAgain) {
    psttest::ScratchDir dir;
    psttest::WriteBytes(dir.File("text.pst"), {'h', 'i', '\n'});
    auto app = pst::MakePstApplication({dir.File("text.pst"), dir.File("later.pst")});
    try {
        app->Connect();
        ADD_FAILURE() << "Connect succeeded without a readable file";
    } catch (const OutlookError& e) {
        EXPECT_EQ(std::string(e.what()), "\"" + dir.File("text.pst") + "\" is not an Outlook data file.\n" +
                                             "The Outlook data file \"" + dir.File("later.pst") + "\" does not exist.");
        EXPECT_EQ(e.ResultCode(), hresult::MAPI_E_CORRUPT_DATA_);
    }
    EXPECT_FALSE(app->Connected());
    EXPECT_THROW(app->Session(), OutlookError);
    auto good = psttest::WriteStores(dir, fake::ParseOutlookDescription("store \"Good\"\n"), "good.pst");
    std::filesystem::copy_file(good[0], dir.File("later.pst"));
    app->Connect();
    EXPECT_EQ(app->Session()->Folders()->Count(), 1);
    EXPECT_EQ(app->OpenFailures().size(), 1u);
}

pstwriter::Message Named(const std::u16string& name) {
    return {false, {pstwriter::Property::Text(0x001A, u"IPM.Contact"), pstwriter::Property::Text(0x3001, name)}};
}

pstwriter::Message Damaged() {
    pstwriter::Message m = Named(u"never read");
    m.Damaged = true;
    return m;
}

// An item, a folder or a folder's list of items that cannot be read costs only itself;
// the rest is read and what was left out is told once per file and kind.
TEST(PstErrors, WhatCannotBeReadIsLeftOutAndTold) {
    pstwriter::Store store;
    store.DisplayName = u"Partly damaged";
    pstwriter::Folder contacts{u"Contacts", u"IPF.Contact", {}, {Named(u"Ann"), Damaged(), Named(u"Bob"), Damaged()}};
    pstwriter::Folder nested{u"Nested", u"IPF.Contact", {}, {Damaged(), Named(u"Cy")}};
    contacts.Folders.push_back(std::move(nested));
    pstwriter::Folder unlisted{u"Unlisted", u"IPF.Contact", {}, {Named(u"Dee")}};
    unlisted.ContentsDamaged = true;
    pstwriter::Folder lost{u"Lost", u"IPF.Contact", {}, {Named(u"Eve")}};
    lost.Damaged = true;
    // A hierarchy table that lists nothing though the folder says it has subfolders.
    pstwriter::Folder parent{u"Parent", u"IPF.Contact", {pstwriter::Folder{u"Child", u"IPF.Contact", {}, {}}}, {}};
    parent.SubfoldersUnlisted = true;
    store.Top.Folders = {std::move(contacts), std::move(unlisted), std::move(lost), std::move(parent),
                         pstwriter::Folder{u"Kept", u"IPF.Contact", {}, {Named(u"Flo")}}};
    psttest::ScratchDir dir;
    const std::string path = dir.File("partly.pst");
    pstwriter::WritePstFile(store, path);

    auto app = pst::MakePstApplication({path});
    EXPECT_EQ(psttest::Dump(*app, false), "stores=1\n"
                                          "folder Partly damaged type=0 subfolders=4\n"
                                          "  folder Contacts type=2 subfolders=1\n"
                                          "    contact\n"
                                          "      FullName=Ann\n"
                                          "    contact\n"
                                          "      FullName=Bob\n"
                                          "    folder Nested type=2 subfolders=0\n"
                                          "      contact\n"
                                          "        FullName=Cy\n"
                                          "  folder Unlisted type=2 subfolders=0\n"
                                          "  folder Parent type=2 subfolders=0\n"
                                          "  folder Kept type=2 subfolders=0\n"
                                          "    contact\n"
                                          "      FullName=Flo\n");
    const std::string file = "\"" + path + "\"";
    const std::vector<std::string> told{
        "3 items of " + file + " could not be read and were left out.",
        "The items of the folder \"Unlisted\" in " + file + " could not be read and were left out.",
        "2 folders of " + file + " could not be read and were left out.",
    };
    EXPECT_EQ(app->TakeWarnings(), told);
    EXPECT_TRUE(app->OpenFailures().empty());
}

// The checksums of a Unicode header: over 471 and 516 bytes from offset 8, starting at 0
// and not inverted.
void FixHeaderChecksums(std::vector<std::uint8_t>& b) {
    if (b.size() < 564)
        return;
    auto crc = [&](std::size_t size) {
        std::uint32_t c = 0;
        for (std::size_t i = 8; i < 8 + size; ++i) {
            c ^= b[i];
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        return c;
    };
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(4, crc(471));
    put(524, crc(516));
}

// Truncations and byte flips of a written store and of the file Outlook wrote: every
// damaged copy either reads or fails with an OutlookError; the test process survives.
void Campaign(const std::vector<std::uint8_t>& original, const std::string& label, unsigned seed) {
    psttest::ScratchDir dir;
    const std::string path = dir.File(label + ".pst");
    auto check = [&](const std::vector<std::uint8_t>& bytes, const std::string& what) {
        psttest::WriteBytes(path, bytes);
        Outcome o = Open(path, std::chrono::milliseconds(10000), false);
        if (o.Failed) {
            EXPECT_NE(o.Message.find(path), std::string::npos) << what << ": " << o.Message;
            EXPECT_NE(o.Code, 0) << what;
        }
    };

    // The parts that matter: the header and the bytes that are not padding.
    std::vector<std::size_t> live;
    for (std::size_t i = 0; i < original.size(); ++i)
        if (i < 564 || original[i] != 0)
            live.push_back(i);
    std::size_t lastLive = live.empty() ? 0 : live.back();

    for (std::size_t cut : {std::size_t{10}, std::size_t{300}, std::size_t{563}, std::size_t{0x4400},
                            std::size_t{0x4800}, lastLive / 2, lastLive - 512, lastLive})
        if (cut < original.size())
            check(std::vector<std::uint8_t>(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(cut)),
                  "truncated at " + std::to_string(cut));

    std::mt19937 random(seed);
    for (int round = 0; round < 100; ++round) {
        std::vector<std::uint8_t> bytes = original;
        int flips = 1 + round % 4;
        std::string what = "flipped";
        for (int k = 0; k < flips; ++k) {
            std::size_t at = live[random() % live.size()];
            bytes[at] = static_cast<std::uint8_t>(round % 2 ? bytes[at] ^ (1u << (random() % 8)) : random());
            what += " " + std::to_string(at);
        }
        // The header carries checksums that turn away most damage to it; with them made
        // right again, damaged header fields reach the reader.
        if (round % 3 == 0)
            FixHeaderChecksums(bytes);
        check(bytes, what);
    }
}

TEST(PstCorruption, WrittenStoreDamagedInManyWays) {
    psttest::ScratchDir dir;
    auto paths = psttest::WriteStores(dir, fake::ParseOutlookDescription(R"desc(
store "Damaged"
  folder "Contacts" IPF.Contact
    contact
      FullName "Ivan Petrov"
      FileAs "Petrov, Ivan"
      Email1Address "ivan@example.com"
      HomeAddress "Main Street 1"
    item IPM.DistList
      Subject "Friends"
    folder "Sub" IPF.Contact
      contact
        FullName "Anna"
  folder "Inbox" IPF.Note
)desc"));
    Campaign(psttest::ReadBytes(paths[0]), "written", 1);
}

TEST(PstCorruption, OutlookWrittenFileDamagedInManyWays) {
    const std::string fixture = std::string(KVX_SHARED_FIXTURES) + "/outlook/dist-list.pst";
    if (!std::filesystem::exists(fixture))
        GTEST_SKIP() << "The shared fixture " << fixture << " is absent.";
    Campaign(psttest::ReadBytes(fixture), "outlook", 2);
}

} // namespace
