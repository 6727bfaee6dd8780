#include "import/ContactMapping.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace importer {
namespace {

using outlook::ContactProperty;
using P = ContactProperty;

TEST(IsNotBlank, OnlyTheBlankIsRemoved) {
    struct Row {
        std::u16string Text;
        bool Expected;
    };
    const Row rows[] = {
        {u"", false},      {u"   ", false}, {u" x ", true},
        {u"\t", true},     {u"\r\n", true}, {u"\u00A0", true}, // the non-breaking blank is content
        {u"\u0416", true},                                     // transliterated, not dropped
    };
    for (const auto& row : rows)
        EXPECT_EQ(IsNotBlank(row.Text), row.Expected) << outlook::Utf16ToUtf8(row.Text);
}

TEST(FlattenLineBreaks, EveryBreakBecomesOneBlankWithoutTrimming) {
    EXPECT_EQ(FlattenLineBreaks("\r\n a\rb\n"), "   a b ");
    const std::string original = "x\ny";
    EXPECT_EQ(FlattenLineBreaks(original), "x y");
    EXPECT_EQ(original, "x\ny");
}

TEST(StripAddressFromDisplayName, Table) {
    struct Row {
        std::u16string Address, DisplayName;
        std::string Expected;
    };
    const Row rows[] = {
        {u"a@b.c", u"Ann (a@b.c)", "Ann"},
        {u"a@b.c", u"Ann (A@b.c)", "Ann (A@b.c)"}, // letter case counts
        {u"a@b.c", u"(a@b.c)", ""},
        {u"a@b.c", u"   ", ""},
        {u"a@b.c", u"(a@b.c) x (a@b.c)", "x"},
        {u"a@b.c", u"(a@b.c)(a@b.c)y", "y"},
        {u"a@b.c",
         u" \t\x01"
         u"Ann Lee\r\n",
         "Ann Lee"},
        // Letters above 0x7F are not control characters.
        {u"a@b.c", u"\u00C9lise Zo\u00EB", "\xC9lise Zo\xEB"},
        {u"a@b.c", u"\u00A0Ann\u00A0",
         "\xA0"
         "Ann\xA0"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(StripAddressFromDisplayName(row.Address, row.DisplayName), row.Expected)
            << outlook::Utf16ToUtf8(row.DisplayName);
}

// The email children as "text|name" lines.
std::vector<std::string> Emails(contacts::XmlNode& contact) {
    std::vector<std::string> lines;
    for (const ChildView& child : Children(contact))
        if (child.Name == "email")
            lines.push_back(child.Value + "|" + child.Attribute("name"));
    return lines;
}

TEST(AddEmails, SuffixTable) {
    struct Row {
        const char* Title;
        // Display names of slots 1 to 3; nullptr: the slot's address is blank.
        const char16_t* Names[3];
        std::vector<std::string> Expected;
    };
    const Row rows[] = {
        {"N N N", {u"N", u"N", u"N"}, {"a1|N", "a2|N #2", "a3|N #3"}},
        {"N M N", {u"N", u"M", u"N"}, {"a1|N", "a2|M", "a3|N #3"}},
        {"N M M", {u"N", u"M", u"M"}, {"a1|N", "a2|M", "a3|M #3"}},
        {"- N N", {nullptr, u"N", u"N"}, {"a2|N", "a3|N #3"}},
        {"N - N", {u"N", nullptr, u"N"}, {"a1|N", "a3|N #3"}},
        {"N N 'N #2'", {u"N", u"N", u"N #2"}, {"a1|N", "a2|N #2", "a3|N #2 #3"}},
        {"case differs", {u"N", u"n", u"M"}, {"a1|N", "a2|n", "a3|M"}},
        {"blank names become Email", {u" ", u"(a2)", u"x"}, {"a1|Email", "a2|Email #2", "a3|x"}},
    };
    const ContactProperty address[] = {P::Email1Address, P::Email2Address, P::Email3Address};
    const ContactProperty display[] = {P::Email1DisplayName, P::Email2DisplayName, P::Email3DisplayName};
    for (const auto& row : rows) {
        RecordingContact contact;
        for (int k = 0; k < 3; ++k) {
            const std::u16string a = u"a" + std::u16string(1, static_cast<char16_t>(u'1' + k));
            contact.Set(address[k], row.Names[k] ? a : u"  ");
            if (row.Names[k])
                contact.Set(display[k], row.Names[k]);
        }
        contacts::XmlDocument document;
        auto& element = document.Root().AddChild("contact");
        AddEmails(contact, true, element, false);
        EXPECT_EQ(Emails(element), row.Expected) << row.Title;
    }
}

TEST(AddEmails, UseEmailNamesByAddressAndNeverReadsDisplayNames) {
    RecordingContact contact;
    contact.Set(P::Email1Address, u"a@b.c");
    contact.Set(P::Email2Address, u"a@b.c");
    contact.Set(P::Email1DisplayName, u"Ann");
    contacts::XmlDocument document;
    auto& element = document.Root().AddChild("contact");
    AddEmails(contact, true, element, true);
    EXPECT_EQ(Emails(element), (std::vector<std::string>{"a@b.c|a@b.c", "a@b.c|a@b.c #2"}));
    EXPECT_EQ(contact.Reads(), (std::vector<ContactProperty>{P::Email1Address, P::Email2Address, P::Email3Address}));
}

TEST(AddEmails, WithoutEmailOnePlaceholderWhateverTheOption) {
    for (bool useEmail : {false, true}) {
        RecordingContact contact;
        contacts::XmlDocument document;
        auto& element = document.Root().AddChild("contact");
        AddEmails(contact, false, element, useEmail);
        EXPECT_EQ(Emails(element), std::vector<std::string>{"no email|no email"});
        EXPECT_TRUE(contact.Reads().empty());
    }
}

TEST(AddEmails, TextsAreConvertedAndUntrimmed) {
    RecordingContact contact;
    contact.Set(P::Email1Address, u" \u00E9@x ");
    contact.Set(P::Email1DisplayName, u"\u0418\u0432\u0430\u043D ( \u00E9@x )");
    contacts::XmlDocument document;
    auto& element = document.Root().AddChild("contact");
    AddEmails(contact, true, element, false);
    EXPECT_EQ(Emails(element), std::vector<std::string>{" \xE9@x |Ivan"});
}

// An address changed on its way into the 8-bit document would reach someone else.
TEST(AddEmails, AddressesTheDocumentCannotHoldAsTheyAreAreLeftOutAndGivenBack) {
    RecordingContact contact;
    contact.Set(P::Email1Address, u"\u540D\u7121\u3057@example.jp");
    contact.Set(P::Email2Address, u"ren\u00E9e@x");
    contact.Set(P::Email3Address, std::u16string(u"a\0b@x", 5));
    contact.Set(P::Email2DisplayName, u"Ren\u00E9e");
    contacts::XmlDocument document;
    auto& element = document.Root().AddChild("contact");
    const std::vector<std::u16string> leftOut = AddEmails(contact, true, element, false);
    EXPECT_EQ(Emails(element), std::vector<std::string>{"ren\xE9"
                                                        "e@x|Ren\xE9"
                                                        "e"});
    ASSERT_EQ(leftOut.size(), 2u);
    EXPECT_EQ(ShowAddress(leftOut[0]), "<U+540D><U+7121><U+3057>@example.jp");
    EXPECT_EQ(ShowAddress(leftOut[1]), "a<U+0000>b@x");
    EXPECT_EQ(ShowAddress(u"\U0001F600\u00E9"), "<U+1F600>\xE9");
}

// Whatever the source, a control character other than tab, CR and LF in any text would
// make the document unreadable: it is dropped from names, addresses and numbers alike.
TEST(DocumentText, ControlCharactersNeverReachTheDocument) {
    EXPECT_EQ(ToDocumentText(std::u16string(u"A\0n\x01n\x1F\t\r\n\x7F", 10)), "Ann\t\r\n\x7F");
    EXPECT_FALSE(IsNotBlank(std::u16string(u"\0 \x02", 3)));
    RecordingContact contact;
    contact.Set(P::Email1Address, u"ann@x");
    contact.Set(P::Email1DisplayName, std::u16string(u"\x1B"
                                                     u"Ann\0Lee",
                                                     8));
    contact.Set(P::HomeAddress, u"\x0B"
                                u"1 Main\x0CSt");
    contact.Set(P::HomeTelephoneNumber, std::u16string(u"01\0 23", 6));
    contact.Set(P::MobileTelephoneNumber, std::u16string(u"\0\x07", 2));
    contacts::XmlDocument document;
    auto& element = document.Root().AddChild("contact");
    AddEmails(contact, true, element, false);
    AddAddress(contact, element);
    AddPhones(contact, element);
    std::vector<std::string> shown;
    for (const ChildView& child : Children(element))
        shown.push_back(child.Name + ":" + child.Value + "|" + child.Attribute("name"));
    EXPECT_EQ(shown,
              (std::vector<std::string>{"email:ann@x|AnnLee", "address:[home] 1 MainSt|<none>", "phone:01 23|Home"}));
}

// The address child's text, or "-" when none was added, and what was read.
std::pair<std::string, std::vector<ContactProperty>> RunAddAddress(const char16_t* home, const char16_t* work) {
    RecordingContact contact;
    contact.Set(P::HomeAddress, home);
    contact.Set(P::BusinessAddress, work);
    contacts::XmlDocument document;
    auto& element = document.Root().AddChild("contact");
    AddAddress(contact, element);
    std::string text = "-";
    for (const ChildView& child : Children(element)) {
        EXPECT_EQ(child.Name, "address");
        EXPECT_TRUE(child.Attributes.empty());
        text = child.Value;
    }
    EXPECT_LE(element.ChildCount(), 1);
    return {text, contact.Reads()};
}

TEST(AddAddress, Table) {
    struct Row {
        const char16_t* Home;
        const char16_t* Work;
        std::string Expected;
        bool ReadsWork;
    };
    const Row rows[] = {
        {u"1 Main St", u"2 Office Rd", "[home] 1 Main St", false},
        {u"1 Main St\r\nTown", u"", "[home] 1 Main St  Town", false},
        {u" \r\n \n", u"2 Office Rd", "[work] 2 Office Rd", true},
        {u"", u"\n2 Office Rd ", "[work]  2 Office Rd ", true},
        {u"", u"  \r\n", "-", true},
        {u"\t", u"2 Office Rd", "[home] \t", false},
    };
    for (const auto& row : rows) {
        auto [text, reads] = RunAddAddress(row.Home, row.Work);
        EXPECT_EQ(text, row.Expected);
        auto expectedReads = std::vector<ContactProperty>{P::HomeAddress};
        if (row.ReadsWork)
            expectedReads.push_back(P::BusinessAddress);
        EXPECT_EQ(reads, expectedReads) << row.Expected;
    }
}

TEST(AddPhones, FirstThreeNonBlankInTableOrderAndNoFurtherReads) {
    const ContactProperty order[] = {P::HomeTelephoneNumber,  P::MobileTelephoneNumber,      P::BusinessTelephoneNumber,
                                     P::Home2TelephoneNumber, P::Business2TelephoneNumber,   P::BusinessFaxNumber,
                                     P::HomeFaxNumber,        P::CompanyMainTelephoneNumber, P::CarTelephoneNumber};
    struct Row {
        const char* Title;
        std::vector<int> Filled; // indexes into order; "  " marks a blank-only value
        std::vector<std::string> Expected;
        int Reads;
    };
    const Row rows[] = {
        {"all nine", {0, 1, 2, 3, 4, 5, 6, 7, 8}, {"v0|Home", "v1|Mobile", "v2|Work"}, 3},
        {"company and car", {7, 8}, {"v7|Company", "v8|Car"}, 9},
        {"labels with blanks", {3, 4, 5}, {"v3|Home 2", "v4|Work 2", "v5|Work Fax"}, 6},
        {"home fax last", {0, 6}, {"v0|Home", "v6|Home Fax"}, 9},
    };
    for (const auto& row : rows) {
        RecordingContact contact;
        for (int i = 0; i < 9; ++i)
            contact.Set(order[i], u"  "); // blank-only values are skipped and not counted
        for (int i : row.Filled)
            contact.Set(order[i], u"v" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
        contacts::XmlDocument document;
        auto& element = document.Root().AddChild("contact");
        AddPhones(contact, element);
        std::vector<std::string> phones;
        for (const ChildView& child : Children(element))
            phones.push_back(child.Value + "|" + child.Attribute("name"));
        EXPECT_EQ(phones, row.Expected) << row.Title;
        EXPECT_EQ(contact.Reads(), std::vector<ContactProperty>(order, order + row.Reads)) << row.Title;
    }
}

TEST(AddPhones, NumberIsWrittenUntrimmed) {
    RecordingContact contact;
    contact.Set(P::CarTelephoneNumber, u" +1 (555) 0100\t");
    contacts::XmlDocument document;
    auto& element = document.Root().AddChild("contact");
    AddPhones(contact, element);
    ASSERT_EQ(Children(element).size(), 1u);
    EXPECT_EQ(Children(element)[0].Value, " +1 (555) 0100\t");
}

} // namespace
} // namespace importer
