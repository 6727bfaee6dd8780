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
        // The Internet code page when the message code page is absent.
        Contact({Property::Ansi(0x3001, pst::EncodeAnsi(u"山田太郎", 932)), Property::Long(0x3FDE, 932)}),
    }));
    ASSERT_EQ(contacts.size(), 3u);
    EXPECT_EQ(contacts[0]->Get(ContactProperty::FullName), u"Иван Петров");
    EXPECT_EQ(contacts[0]->Get(ContactProperty::Email1Address), u"ivan@example.ru");
    EXPECT_EQ(contacts[1]->Get(ContactProperty::FullName), u"Zoë € “quoted”");
    EXPECT_EQ(contacts[2]->Get(ContactProperty::FullName), u"山田太郎");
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
