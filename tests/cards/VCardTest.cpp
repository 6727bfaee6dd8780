// vCard files as phones, web mail and mail clients write them, read into the texts of
// Outlook contact items.
#include "CardTestSupport.h"

#include "outlook/cards/VCardReader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using namespace outlook;
using namespace outlook::cards;
using namespace cardtest;
using P = ContactProperty;

namespace {

std::string WithLineEnds(const std::string& lf, const char* end) {
    std::string out;
    for (char c : lf)
        out += c == '\n' ? std::string(end) : std::string(1, c);
    return out;
}

struct Snippet {
    const char* Name;
    std::string Text; // LF line ends; the test also reads it with CR LF
    ContactTexts Expected;
};

const std::string kLongPhoto(200 * 1024, 'Q');

std::vector<Snippet> Snippets() {
    return {
        {"version 3.0, parameter lists and pref",
         "BEGIN:VCARD\nVERSION:3.0\nN:Lee;Ann;;;\nFN:Ann Lee\n"
         "EMAIL;TYPE=INTERNET;TYPE=HOME:ann@home.example\n"
         "EMAIL;TYPE=INTERNET,WORK,pref:ann@work.example\n"
         "TEL;TYPE=HOME,VOICE:01 23 45 67 89\nTEL;type=cell:06 12 34 56 78\n"
         "ADR;TYPE=HOME:;;12 Mill Road\\, Flat 2;Springfield;IL;62701;USA\nEND:VCARD\n",
         Texts({{P::FullName, "Ann Lee"},
                {P::FileAs, "Lee, Ann"},
                {P::Email1Address, "ann@work.example"},
                {P::Email1DisplayName, "Ann Lee (ann@work.example)"},
                {P::Email2Address, "ann@home.example"},
                {P::Email2DisplayName, "Ann Lee (ann@home.example)"},
                {P::HomeAddress, "12 Mill Road, Flat 2\r\nSpringfield, IL  62701\r\nUSA"},
                {P::HomeTelephoneNumber, "01 23 45 67 89"},
                {P::MobileTelephoneNumber, "06 12 34 56 78"}})},
        {"version 2.1, quoted-printable with soft breaks and charsets, bare types",
         "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FC=\nrgen\n"
         "FN;CHARSET=UTF-8;QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BC=\nller\n"
         "TEL;HOME;FAX:030 1\nTEL;WORK;VOICE:030 3\nTEL;WORK;VOICE;PREF:030 2\nEMAIL;INTERNET:j@example.de\n"
         "ADR;WORK;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=C3=9Fe 1=0D=0A2. Stock;Berlin;;10115;Germany\n"
         "END:VCARD\n",
         Texts({{P::FullName, "Jürgen Müller"},
                {P::FileAs, "Müller, Jürgen"},
                {P::Email1Address, "j@example.de"},
                {P::Email1DisplayName, "Jürgen Müller (j@example.de)"},
                {P::BusinessAddress, "Hauptstraße 1\r\n2. Stock\r\nBerlin  10115\r\nGermany"},
                {P::BusinessTelephoneNumber, "030 2"},
                {P::Business2TelephoneNumber, "030 3"},
                {P::HomeFaxNumber, "030 1"}})},
        {"version 4.0, PREF=1, SORT-AS, quoted type lists, escapes, tel: values, folding",
         "BEGIN:VCARD\nVERSION:4.0\nFN:Dr. Zoë O'Hara\\, PhD\nN;SORT-AS=\"OHara,Zoe\":O'Hara;Zoë;;Dr.;PhD\n"
         "EMAIL;TYPE=work:zoe@work.example\nEMAIL;PREF=1;TYPE=home:zoe@home.example\n"
         "TEL;VALUE=uri;TYPE=\"voice,home\":tel:+1-555-0100\nTEL;VALUE=uri;TYPE=cell;PREF=1:tel:+1-555-0101\n"
         "ADR;TYPE=work;LABEL=\"1 Quay St\\nCork\":;;1 Quay Street\\nUnit 4;Cork;;T12;Ire\n land\n"
         "NOTE:line one\\nline two\nEND:VCARD\n",
         Texts({{P::FullName, "Dr. Zoë O'Hara, PhD"},
                {P::FileAs, "OHara, Zoe"},
                {P::Email1Address, "zoe@home.example"},
                {P::Email1DisplayName, "Dr. Zoë O'Hara, PhD (zoe@home.example)"},
                {P::Email2Address, "zoe@work.example"},
                {P::Email2DisplayName, "Dr. Zoë O'Hara, PhD (zoe@work.example)"},
                {P::BusinessAddress, "1 Quay Street\r\nUnit 4\r\nCork  T12\r\nIreland"},
                {P::HomeTelephoneNumber, "+1-555-0100"},
                {P::MobileTelephoneNumber, "+1-555-0101"}})},
        {"property groups with labels",
         "BEGIN:VCARD\nVERSION:3.0\nFN:Kay\nitem1.EMAIL;type=INTERNET:kay@x.example\n"
         "item1.X-ABLabel:_$!<Other>!$_\nitem2.TEL:111\nitem2.X-ABLabel:_$!<Mobile>!$_\n"
         "item3.X-ABLabel:Work Fax\nitem3.TEL:222\nITEM4.ADR:;;1 Home St;Town;;;\nitem4.X-ABLabel:_$!<Home>!$_\n"
         "item5.TEL;type=pref:333\nEND:VCARD\n",
         Texts({{P::FullName, "Kay"},
                {P::FileAs, "Kay"},
                {P::Email1Address, "kay@x.example"},
                {P::Email1DisplayName, "Kay (kay@x.example)"},
                {P::HomeAddress, "1 Home St\r\nTown"},
                {P::HomeTelephoneNumber, "333"},
                {P::MobileTelephoneNumber, "111"},
                {P::BusinessFaxNumber, "222"}})},
        {"photos folded, in a 2.1 block and on one long line; unknown properties",
         "BEGIN:VCARD\nVERSION:3.0\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQ\n AAAQABAAD/2wBDAAgGBgcGBQgHBw\n"
         " cJCQgKDBQNDAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIx\nX-CUSTOM;X-PARAM=1:anything: at all\n"
         "PHOTO;VALUE=uri:data:image/jpeg;base64," +
             kLongPhoto +
             "\nFN:Photo Person\nEMAIL:p@example.com\nEND:VCARD\n"
             "BEGIN:VCARD\nVERSION:2.1\nPHOTO;ENCODING=BASE64;TYPE=JPEG:\n /9j/4AAQSkZJRgABAQ\nAAAQABAAD/2wBD\n\n"
             "N:Two;Photo\nEND:VCARD\n",
         Texts({{P::FullName, "Photo Person"},
                {P::FileAs, "Photo Person"},
                {P::Email1Address, "p@example.com"},
                {P::Email1DisplayName, "Photo Person (p@example.com)"}})},
        {"name composed from its parts; Outlook's File As",
         "begin:vcard\nversion:3.0\nn:Lee;Ann;B.;Mrs.;Jr.\nTEL;TYPE=car:9\nTEL;TYPE=work,fax:8\n"
         "TEL;TYPE=x-company,main:7\nTEL;TYPE=pager:6\nTEL;TYPE=home:5\nTEL;TYPE=home:4\nTEL;TYPE=home:3\n"
         "ADR:;;Untyped 1;Cork;;;\nend:vcard\n",
         Texts({{P::FullName, "Mrs. Ann B. Lee Jr."},
                {P::FileAs, "Lee, Ann B."},
                {P::BusinessAddress, "Untyped 1\r\nCork"},
                {P::BusinessTelephoneNumber, "6"},
                {P::HomeTelephoneNumber, "5"},
                {P::Home2TelephoneNumber, "4"},
                {P::BusinessFaxNumber, "8"},
                {P::CompanyMainTelephoneNumber, "7"},
                {P::CarTelephoneNumber, "9"}})},
        {"three e-mails at most, in preference order",
         "BEGIN:VCARD\nVERSION:4.0\nFN:Many\nEMAIL:a@x\nEMAIL;PREF=2:b@x\nEMAIL:c@x\nEMAIL;PREF=1:d@x\nEND:VCARD\n",
         Texts({{P::FullName, "Many"},
                {P::FileAs, "Many"},
                {P::Email1Address, "d@x"},
                {P::Email1DisplayName, "Many (d@x)"},
                {P::Email2Address, "b@x"},
                {P::Email2DisplayName, "Many (b@x)"},
                {P::Email3Address, "a@x"},
                {P::Email3DisplayName, "Many (a@x)"}})},
        {"Windows-1252 bytes in a file that is not UTF-8; folding with a tab",
         "BEGIN:VCARD\nVERSION:3.0\nFN:Ren\xE9\n\te Fran\xE7ois\nEND:VCARD\n",
         Texts({{P::FullName, "Renée François"}, {P::FileAs, "Renée François"}})},
    };
}

TEST(VCard, SnippetsGiveTheContactProperties) {
    for (const Snippet& snippet : Snippets()) {
        // Phones write CR CR LF; older programs a lone CR.
        for (const char* end : {"\n", "\r\n", "\r\r\n", "\r"}) {
            SCOPED_TRACE(std::string(snippet.Name) + " with line ends " +
                         (end[0] == '\n'   ? "LF"
                          : end[1] == '\n' ? "CR LF"
                          : end[1] == '\r' ? "CR CR LF"
                                           : "CR"));
            ReadResult result = ReadAll<VCardReader>(WithLineEnds(snippet.Text, end));
            ASSERT_FALSE(result.Cards.empty());
            EXPECT_EQ(Describe(result.Cards[0]), Describe(snippet.Expected));
        }
    }
}

TEST(VCard, TheSecondCardOfAPhotoFileIsRead) {
    ReadResult result = ReadAll<VCardReader>(Snippets()[4].Text);
    ASSERT_EQ(result.Sequence, (std::vector<std::string>{"card", "card"}));
    EXPECT_EQ(Describe(result.Cards[1]), Describe(Texts({{P::FullName, "Photo Two"}, {P::FileAs, "Two, Photo"}})));
}

// Files are read in pieces: a CR at a piece's end may have its LF, or another CR, in the next.
TEST(VCard, LineEndsCutBetweenPiecesEndOneLine) {
    for (const char* end : {"\r\r\n", "\r"}) {
        std::string many;
        for (int i = 0; i < 4000; ++i)
            many += WithLineEnds("BEGIN:VCARD\nFN:Card " + std::to_string(i) + "\nEND:VCARD\n", end);
        ReadResult result = ReadAll<VCardReader>(many);
        ASSERT_EQ(result.Cards.size(), 4000u);
        EXPECT_EQ(result.Cards[3999][0], u"Card 3999");
    }
}

TEST(VCard, DamagedCardsAreLeftOutAndTheRestRead) {
    ReadResult result = ReadAll<VCardReader>("junk before the first card\n"
                                             "BEGIN:VCARD\nVERSION:3.0\nFN:One\nEND:VCARD\n"
                                             "BEGIN:VCARD\nVERSION:3.0\nFN:Never ended\n"
                                             "BEGIN:VCARD\nVERSION:3.0\nFN:Two\nEND:VCARD\n"
                                             "BEGIN:VCARD\nVERSION:3.0\nFN:Bad name\nE MAIL:x@y\nEND:VCARD\n"
                                             "BEGIN:VCARD\nVERSION:3.0\nFN:Three\nEND:VCARD\n"
                                             "BEGIN:VCARD\nVERSION:3.0\nFN:Cut off at the end\n");
    EXPECT_EQ(result.Sequence, (std::vector<std::string>{"card", "damaged", "card", "damaged", "card", "damaged"}));
    ASSERT_EQ(result.Cards.size(), 3u);
    EXPECT_EQ(result.Cards[1][0], u"Two");
    EXPECT_EQ(result.Cards[2][0], u"Three");
}

TEST(VCard, EncodingsOfTheWholeFile) {
    const std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Иван Петров 山田\r\nEND:VCARD\r\n";
    const std::vector<std::pair<const char*, std::string>> files = {
        {"UTF-8", card},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + card},
        {"UTF-16LE with a byte-order mark", Utf16Bytes("\r\n\r\n" + card, true, true)},
        {"UTF-16LE without one", Utf16Bytes(card, true, false)},
        {"UTF-16BE with a byte-order mark", Utf16Bytes(card, false, true)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(LooksLikeVCard(bytes));
        ReadResult result = ReadAll<VCardReader>(bytes);
        ASSERT_EQ(result.Cards.size(), 1u);
        EXPECT_EQ(Utf16ToUtf8(result.Cards[0][0]), "Иван Петров 山田");
    }
    // A long file read piece by piece: a UTF-16 pair cut at a piece's end is rejoined.
    std::string many;
    for (int i = 0; i < 3000; ++i)
        many += "BEGIN:VCARD\r\nFN:😀 " + std::to_string(i) + "\r\nEND:VCARD\r\n";
    ReadResult result = ReadAll<VCardReader>(Utf16Bytes(many, true, true));
    ASSERT_EQ(result.Cards.size(), 3000u);
    EXPECT_EQ(Utf16ToUtf8(result.Cards[2999][0]), "😀 2999");
}

TEST(VCard, WhatIsNotAVCard) {
    EXPECT_TRUE(LooksLikeVCard("\r\n  \nbegin:VCard\r\n"));
    EXPECT_FALSE(LooksLikeVCard("BEGIN:VCALENDAR\r\n"));
    EXPECT_FALSE(LooksLikeVCard("First Name,Last Name\r\n"));
    EXPECT_FALSE(LooksLikeVCard(""));
}

} // namespace
