// vCard and CSV files as stores: the chooser reads the content, not the name; the
// store's shape, its ids, and what is reported about files and cards left out.
#include "PstTestSupport.h"

#include "outlook/CodePage.h"
#include "outlook/files/DataFiles.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace outlook;

namespace {

// Binary mode keeps line ends and 8-bit bytes as given; text mode on Windows would write each line
// feed as CRLF. An older file of the same name is emptied first. The stream closes on return, so
// the bytes are in the file before a test opens it.
void Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Three cards begin and two end. The second has no END:VCARD before the next BEGIN, so it counts
// as damaged, and the reader must pick up again at the third. These bytes give Ann Lee, Bo and one
// warning; Bo has no address, but a name is enough.
const std::string kTwoCardsAndADamagedOne = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nEMAIL:ann@x\r\nEND:VCARD\r\n"
                                            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Broken\r\n"
                                            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bo\r\nEND:VCARD\r\n";
// Mixes quoted and unquoted cells. The second row has an empty last name, so its full name is just
// "Bo" and the contacts match those of the vCard text, without a warning.
const std::string kCsv = "First Name,Last Name,E-mail Address\r\nAnn,Lee,ann@x\r\n\"Bo\",\"\",\"bo@x\"\r\n";

struct Opened {
    std::shared_ptr<NameSpace> Session;
    std::vector<std::string> Warnings;
};

Opened Open(const std::string& path) {
    Opened out;
    out.Session = files::OpenDataFile(path, [&out](const std::string& s) { out.Warnings.push_back(s); });
    return out;
}

// Gives the error's text, so that a test can compare the whole message. A file that opens gives
// "(opened)", which equals none of the expected messages and so fails the comparison. Other
// exception types pass through and fail the test by themselves.
std::string OpenError(const std::string& path) {
    try {
        Open(path);
    } catch (const OutlookError& e) {
        return e.what();
    }
    return "(opened)";
}

// Walks the folder in its own order until there is no next item. One collection object is kept for
// the whole walk, as GetNext goes on from that object's GetFirst. QueryContact is used unchecked,
// so the folder passed in must hold contact items.
std::vector<std::u16string> FullNames(MAPIFolder& folder) {
    std::vector<std::u16string> names;
    auto items = folder.Items();
    for (auto item = items->GetFirst(); item; item = items->GetNext())
        names.push_back(item->QueryContact()->Get(ContactProperty::FullName));
    return names;
}

TEST(CardStore, OneStoreNamedAfterTheFileWithOneContactFolder) {
    psttest::ScratchDir dir;
    // The content decides, whatever the name says.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"Phone export.vcf", kTwoCardsAndADamagedOne},
        {"cards.csv", kTwoCardsAndADamagedOne},
        {"address book.csv", kCsv},
        {"address book.txt", kCsv},
    };
    // The card text and the table each come under two names. A chooser that went by the extension
    // would fail on cards.csv, which holds vCards.
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name);
        Write(path, bytes);
        Opened opened = Open(path);
        auto roots = opened.Session->Folders();
        EXPECT_EQ(roots->Count(), 1);
        auto root = roots->GetFirst();
        ASSERT_TRUE(root);
        EXPECT_FALSE(roots->GetNext());
        // The store takes the file name up to its last dot: "address book.csv" gives "address
        // book".
        EXPECT_EQ(Utf16ToUtf8(root->Name()), name.substr(0, name.rfind('.')));
        EXPECT_EQ(root->DefaultItemType(), olMailItem);
        auto subfolders = root->Folders();
        EXPECT_EQ(subfolders->Count(), 1);
        auto contacts = subfolders->GetFirst();
        ASSERT_TRUE(contacts);
        EXPECT_FALSE(subfolders->GetNext());
        EXPECT_EQ(contacts->Name(), u"Contacts");
        EXPECT_EQ(contacts->DefaultItemType(), olContactItem);
        EXPECT_EQ(contacts->Folders()->Count(), 0);
        EXPECT_EQ(contacts->Items()->Count(), 2);
        // Decided by the bytes, as the chooser must do it: cards.csv counts as a vCard file here.
        const bool vcard = bytes.starts_with("BEGIN");
        EXPECT_EQ(FullNames(*contacts), (std::vector<std::u16string>{u"Ann Lee", vcard ? u"Bo" : u"Bo"}));
        // The unfinished card is told by count, in the singular for one. The table has nothing
        // damaged and must give no warning.
        if (vcard)
            EXPECT_EQ(opened.Warnings,
                      std::vector<std::string>{"1 item of \"" + path + "\" could not be read and was left out."});
        else
            EXPECT_TRUE(opened.Warnings.empty());
    }
}

// The import passes over a contact without a name; the file's reader says how many it left.
TEST(CardStore, ContactsWithNeitherNameNorAddressAreToldBlankRowsAreNot) {
    psttest::ScratchDir dir;
    // The first card has just a phone and the third just a note, so these two are left out and
    // counted.
    Write(dir.File("phone.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nTEL:1\r\nEND:VCARD\r\n"
                                 "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:a@x\r\nEND:VCARD\r\n"
                                 "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:nothing we read\r\nEND:VCARD\r\n");
    // Below the header come a row with just a phone, a blank one, another with just a phone, and
    // Bo. The phone rows are counted as left out and the blank row is passed over in silence, so
    // the warning says 2, not 3.
    Write(dir.File("rows.csv"), "Name,E-mail Address,Mobile Phone\r\n,,1\r\n,,\r\n,,2\r\nBo,,\r\n");
    Opened vcf = Open(dir.File("phone.vcf"));
    auto contacts = vcf.Session->Folders()->GetFirst()->Folders()->GetFirst();
    // With an address and no name, the address serves as the full name.
    EXPECT_EQ(FullNames(*contacts), std::vector<std::u16string>{u"a@x"});
    EXPECT_EQ(vcf.Warnings,
              std::vector<std::string>{"2 items of \"" + dir.File("phone.vcf") +
                                       "\" have neither a name nor an e-mail address and were left out."});
    Opened csv = Open(dir.File("rows.csv"));
    contacts = csv.Session->Folders()->GetFirst()->Folders()->GetFirst();
    EXPECT_EQ(FullNames(*contacts), std::vector<std::u16string>{u"Bo"});
    EXPECT_EQ(csv.Warnings,
              std::vector<std::string>{"2 items of \"" + dir.File("rows.csv") +
                                       "\" have neither a name nor an e-mail address and were left out."});
}

// Files of older programs in the system's code page: the set is told by the bytes. Where
// the bytes do not tell, the file is read as Windows-1252 and the user is told so.
TEST(CardStore, CharacterSetsOfFilesThatAreNotUtf8) {
    psttest::ScratchDir dir;
    // Bytes that read as no text in any set.
    std::string noise = "Name,E-mail Address\r\n";
    // Puts 200 bytes into the name cell. 0xFE never occurs in UTF-8, so the file cannot pass as
    // that. The row still has an address, which makes it a contact and keeps a second warning,
    // about left-out items, away.
    for (int i = 0; i < 100; ++i)
        noise += "\xFE\x80";
    noise += ",x@y.example\r\n";
    struct Case {
        const char* Name;
        std::string Bytes;
        std::vector<std::string> FirstNames; // empty: not looked at
        bool Told;                           // the set could not be told
    };
    // A hex escape runs on through the hex digits that follow it, so a literal is cut where the
    // next character is one: "\x93" "c" is two bytes, while "\x93c" would be one value too large
    // for a char. Cut pieces must not be joined. latin.csv and noise.csv are both read as
    // Windows-1252, but the warning is due for the second alone.
    const Case cases[] = {
        {"mail-client-sjis.csv",
         "First Name,Last Name,Display Name,Nickname,Primary Email\r\n\x91\xBE\x98Y,\x8ER\x93"
         "c,\x8ER\x93"
         "c \x91\xBE\x98Y,\x82\xE2\x82\xDC\x82\xBE "
         "\x82\xBD\x82\xEB\x82\xA4,p0@example.jp\r\n\x89\xD4\x8Eq,\x97\xE9\x96\xD8,\x97\xE9\x96\xD8 "
         "\x89\xD4\x8Eq,\x82\xB7\x82\xB8\x82\xAB "
         "\x82\xCD\x82\xC8\x82\xB1,p1@example.jp\r\n\x8C\x92,\x8D\xB2\x93\xA1,\x8D\xB2\x93\xA1 "
         "\x8C\x92,\x82\xB3\x82\xC6\x82\xA4 "
         "\x82\xAF\x82\xF1,p2@example.jp\r\n\x82\xE4\x82\xA9\x82\xE8,\x8D\x82\x8B\xB4,\x8D\x82\x8B\xB4 "
         "\x82\xE4\x82\xA9\x82\xE8,\x82\xBD\x82\xA9\x82\xCD\x82\xB5 "
         "\x82\xE4\x82\xA9\x82\xE8,p3@example.jp\r\n\xE3\xC4\x91\xBE,\x88\xC9\x93\xA1,\x88\xC9\x93\xA1 "
         "\xE3\xC4\x91\xBE,\x82\xA2\x82\xC6\x82\xA4 "
         "\x82\xB5\x82\xE5\x82\xA4\x82\xBD,p4@example.jp\r\n\x82\xB3\x82\xAD\x82\xE7,\x93n\x95\xD3,\x93n\x95\xD3 "
         "\x82\xB3\x82\xAD\x82\xE7,\x82\xED\x82\xBD\x82\xC8\x82\xD7 \x82\xB3\x82\xAD\x82\xE7,p5@example.jp\r\n",
         std::vector<std::string>{"山田 太郎", "鈴木 花子"}, false},
        {"outlook-ja-sjis.csv",
         "\x96\xBC,\x90\xA9,\x93"
         "d\x8Eq\x83\x81\x81[\x83\x8B \x83"
         "A\x83h\x83\x8C\x83X,\x83j\x83"
         "b\x83N\x83l\x81[\x83\x80\r\n\x91\xBE\x98Y,\x8ER\x93"
         "c,taro@example.jp,\x82\xE2\x82\xDC\x82\xBE "
         "\x82\xBD\x82\xEB\x82\xA4\r\n\x82\xB3\x82\xAD\x82\xE7,\x93n\x95\xD3,sakura@example.jp,"
         "\x82\xED\x82\xBD\x82\xC8\x82\xD7 \x82\xB3\x82\xAD\x82\xE7\r\n",
         std::vector<std::string>{"太郎 山田", "さくら 渡辺"}, false},
        {"outlook-ru-1251.csv",
         "\xC8\xEC\xFF,\xD4\xE0\xEC\xE8\xEB\xE8\xFF,\xC0\xE4\xF0\xE5\xF1 \xFD\xEB\xE5\xEA\xF2\xF0\xEE\xED\xED\xEE\xE9 "
         "\xEF\xEE\xF7\xF2\xFB\r\n\xC8\xE2\xE0\xED,\xCF\xE5\xF2\xF0\xEE\xE2,ivan@example.ru\r\n\xCC\xE0\xF0\xE8\xFF,"
         "\xD1\xEC\xE8\xF0\xED\xEE\xE2\xE0,maria@example.ru\r\n",
         std::vector<std::string>{"Иван Петров", "Мария Смирнова"}, false},
        {"phone-sjis.vcf",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:\x8ER\x93"
         "c;\x91\xBE\x98Y\r\nFN:\x8ER\x93"
         "c \x91\xBE\x98Y\r\nNICKNAME:\x82\xE2\x82\xDC\x82\xBE "
         "\x82\xBD\x82\xEB\x82\xA4\r\nEMAIL:taro@example.jp\r\nEND:VCARD\r\n",
         std::vector<std::string>{"山田 太郎"}, false},
        {"latin.csv",
         "First Name,Last Name\r\nRen\xE9"
         "e,M\xFCller\r\n",
         {"Renée Müller"},
         false},
        {"noise.csv", noise, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir.File(c.Name);
        Write(path, c.Bytes);
        Opened opened = Open(path);
        auto contacts = opened.Session->Folders()->GetFirst()->Folders()->GetFirst();
        std::vector<std::string> names;
        // Takes no more names than the case lists: mail-client-sjis.csv has six rows, of which two
        // are compared. For noise.csv the list is empty, so its garbled name does not matter.
        for (const std::u16string& name : FullNames(*contacts))
            if (names.size() < c.FirstNames.size())
                names.push_back(Utf16ToUtf8(name));
        EXPECT_EQ(names, c.FirstNames);
        if (c.Told)
            EXPECT_EQ(opened.Warnings, std::vector<std::string>{"The character set of \"" + path +
                                                                "\" could not be told; it was read as Windows-1252."});
        else
            EXPECT_TRUE(opened.Warnings.empty());
    }
}

TEST(CardStore, IdsAreStableAcrossConnectionsAndDistinctBetweenFiles) {
    psttest::ScratchDir dir;
    Write(dir.File("a.vcf"), kTwoCardsAndADamagedOne);
    Write(dir.File("b.csv"), kCsv);
    auto app = files::MakeDataFileApplication({dir.File("a.vcf"), dir.File("b.csv")});
    app->Connect();
    // Pairs of entry ID and store ID, the root before the contacts folder: indices 0 and 1 belong
    // to a.vcf, 2 and 3 to b.csv.
    std::vector<std::pair<std::u16string, std::u16string>> ids;
    auto roots = app->Session()->Folders();
    for (auto root = roots->GetFirst(); root; root = roots->GetNext()) {
        ids.emplace_back(root->EntryID(), root->StoreID());
        auto contacts = root->Folders()->GetFirst();
        ids.emplace_back(contacts->EntryID(), contacts->StoreID());
    }
    ASSERT_EQ(ids.size(), 4u);
    // Store IDs must differ between files, entry IDs within one store and also between the two
    // contacts folders.
    EXPECT_NE(ids[0].second, ids[2].second);
    EXPECT_NE(ids[0].first, ids[1].first);
    EXPECT_NE(ids[1].first, ids[3].first);

    // A second application over the same paths acts as a later connection: IDs kept from the first
    // must still find their folders.
    auto again = files::MakeDataFileApplication({dir.File("a.vcf"), dir.File("b.csv")});
    again->Connect();
    auto session = again->Session();
    for (const auto& [entryId, storeId] : ids) {
        auto folder = session->GetFolderFromID(entryId, storeId);
        ASSERT_TRUE(folder);
        EXPECT_EQ(folder->EntryID(), entryId);
        EXPECT_EQ(folder->StoreID(), storeId);
    }
    // Reading the names shows that the ID leads to the content of b.csv and not merely to an
    // object with equal IDs.
    auto contactsOfB = session->GetFolderFromID(ids[3].first, ids[3].second);
    EXPECT_EQ(FullNames(*contactsOfB), (std::vector<std::u16string>{u"Ann Lee", u"Bo"}));
    // An entry ID is looked up in the store given with it, so the contacts folder of a.vcf is not
    // found in the store of b.csv. This and an unknown entry ID give null, not an exception.
    EXPECT_FALSE(session->GetFolderFromID(ids[1].first, ids[3].second));
    EXPECT_FALSE(session->GetFolderFromID(u"00", ids[0].second));
}

TEST(CardStore, FilesThatAreNoneOfTheKindsOrCannotBeRead) {
    psttest::ScratchDir dir;
    Write(dir.File("notes.vcf"), "These are my notes, not cards.\r\n");
    Write(dir.File("empty.csv"), "");
    Write(dir.File("calendar.vcf"), "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    Write(dir.File("fake.pst"), "!BDN but nothing more");
    // One has the extension and the other begins much like a card, yet neither is one, so the
    // message lists the kinds that are accepted.
    for (const char* name : {"notes.vcf", "calendar.vcf"})
        EXPECT_EQ(OpenError(dir.File(name)),
                  "\"" + dir.File(name) + "\" is not an Outlook data file, a vCard file or a CSV file.");
    // A byte-order mark, spaces and line ends count as nothing, so this file gets the same message
    // as one of zero bytes.
    Write(dir.File("blank.vcf"), "\xEF\xBB\xBF\r\n  \r\n");
    for (const char* name : {"empty.csv", "blank.vcf"})
        EXPECT_EQ(OpenError(dir.File(name)), "\"" + dir.File(name) + "\" is empty.");
    // A table of other things, or a layout not known here: the columns found are named.
    Write(dir.File("bank.txt"), "Date,Amount,Payee\r\n2024-01-01,5,Shop\r\n");
    // The header has semicolons, quotes and 8-bit letters: the message must split it properly and
    // show it in UTF-8.
    Write(dir.File("phones.csv"), "\"Surnom\";\"T\xE9l\xE9phone\"\r\nX;1\r\n");
    EXPECT_EQ(OpenError(dir.File("bank.txt")), "\"" + dir.File("bank.txt") +
                                                   "\" has no column of names or e-mail addresses; its columns are "
                                                   "\"Date\", \"Amount\", \"Payee\".");
    EXPECT_EQ(OpenError(dir.File("phones.csv")), "\"" + dir.File("phones.csv") +
                                                     "\" has no column of names or e-mail addresses; its columns are "
                                                     "\"Surnom\", \"Téléphone\".");
    EXPECT_EQ(OpenError(dir.File("fake.pst")), "\"" + dir.File("fake.pst") + "\" is not an Outlook data file.");
    // Named as a data file, it was meant as one: the data-file backend says what is wrong.
    Write(dir.File("text.PST"), "These are my notes, not cards.\r\n");
    // The same text named notes.vcf got the longer message. The extension changes the answer, in
    // capitals too.
    EXPECT_EQ(OpenError(dir.File("text.PST")), "\"" + dir.File("text.PST") + "\" is not an Outlook data file.");
    EXPECT_EQ(OpenError(dir.File("missing.vcf")),
              "The Outlook data file \"" + dir.File("missing.vcf") + "\" does not exist.");
    // The empty name gives the scratch folder itself.
    EXPECT_EQ(OpenError(dir.File("")), "\"" + dir.File("") + "\" is a folder, not an Outlook data file.");

    // One unreadable file costs only its own store; cards left out are told once per file.
    Write(dir.File("good.vcf"), kTwoCardsAndADamagedOne);
    // The unreadable file comes first, so the good one after it shows that connecting went on.
    auto app = files::MakeDataFileApplication({dir.File("notes.vcf"), dir.File("good.vcf")});
    app->Connect();
    EXPECT_EQ(app->OpenFailures(),
              std::vector<std::string>{"\"" + dir.File("notes.vcf") +
                                       "\" is not an Outlook data file, a vCard file or a CSV file."});
    // Taking the warnings empties the list, so the second call gives nothing.
    EXPECT_EQ(app->TakeWarnings(), std::vector<std::string>{"1 item of \"" + dir.File("good.vcf") +
                                                            "\" could not be read and was left out."});
    EXPECT_TRUE(app->TakeWarnings().empty());
}

} // namespace
