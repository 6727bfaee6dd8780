// EncodeText and DecodeText under each combination of the two encoding options.
#include "contacts/XmlDocument.h"
#include "contacts/XmlText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

namespace {

contacts::XmlOptions With(bool value, bool entity) {
    contacts::XmlOptions options;
    if (value)
        options.Include(contacts::XmlOption::AutoEncodeValue);
    if (entity)
        options.Include(contacts::XmlOption::AutoEncodeEntity);
    return options;
}

// Text, then its encoding with {value, entity}, {value}, {entity}, {}.
struct EncodeRow {
    std::string text;
    std::string full;
    std::string valueOnly;
    std::string entityOnly;
    std::string none;
};

const EncodeRow kEncode[] = {
    {"Ann Lee", "Ann Lee", "Ann Lee", "Ann Lee", "Ann Lee"},
    {"a\"b&c'd<e>f", "a&quot;b&amp;c&apos;d&lt;e&gt;f", "a&quot;b&amp;c&apos;d&lt;e&gt;f",
     "a&quot;b&amp;c&apos;d&lt;e&gt;f", "a\"b&c'd<e>f"},
    {"Zo\xE9", "Zo&#xE9;", "Zo&#xE9;", "Zo\xE9", "Zo\xE9"},
    {"\x80\xFF\x7F", "&#x80;&#xFF;\x7F", "&#x80;&#xFF;\x7F", "\x80\xFF\x7F", "\x80\xFF\x7F"},
    {std::string("\t\r\n \0x", 6), std::string("\t\r\n \0x", 6), std::string("\t\r\n \0x", 6),
     std::string("\t\r\n \0x", 6), std::string("\t\r\n \0x", 6)},
    {"&lt;", "&amp;lt;", "&amp;lt;", "&amp;lt;", "&lt;"},
    {"", "", "", "", ""},
};

TEST(Text, EncodeTextFollowsTheOptions) {
    for (const EncodeRow& row : kEncode) {
        SCOPED_TRACE(row.text);
        contacts::XmlDocument document;
        EXPECT_EQ(document.EncodeText(row.text), row.full) << "default options";
        document.SetOptions(With(true, false));
        EXPECT_EQ(document.EncodeText(row.text), row.valueOnly);
        document.SetOptions(With(false, true));
        EXPECT_EQ(document.EncodeText(row.text), row.entityOnly);
        document.SetOptions(With(false, false));
        EXPECT_EQ(document.EncodeText(row.text), row.none);
    }
}

// Encoded text, then its decoding with references on ({value}, with or without entity),
// with named entities only ({entity}), and with nothing.
struct DecodeRow {
    std::string text;
    std::string references;
    std::string entityOnly;
};

const DecodeRow kDecode[] = {
    {"AT&amp;T", "AT&T", "AT&T"},
    {"&AMP;&Lt;&gT;&aPoS;&QUOT;", "&<>'\"", "&<>'\""},
    {"&#65;&#x41;&#X41;", "AAA", "&#65;&#x41;&#X41;"},
    {"&#xE9;&#233;", "\xE9\xE9", "&#xE9;&#233;"},
    // Not references: the "&" stays and scanning goes on after it.
    {"&#0;&#;&#x;&#xZZ;&#-5;&#+5;&#12", "&#0;&#;&#x;&#xZZ;&#-5;&#+5;&#12", "&#0;&#;&#x;&#xZZ;&#-5;&#+5;&#12"},
    {"&nbsp;&am;&", "&nbsp;&am;&", "&nbsp;&am;&"},
    // A reference left open does not swallow the ones after it.
    {"&#12&#x41;&#x4&amp;&#a&#65", "&#12A&#x4&&#a&#65", "&#12&#x41;&#x4&&#a&#65"},
    {"&&amp;", "&&", "&&"},
    {"&#38;amp;", "&amp;", "&#38;amp;"},
    // Above 255: the Windows-1252 byte where the code page has the character, else "?",
    // never the low eight bits of the number.
    {"&#x20AC;&#8364;&#x2019;&#x178;&#x153;", "\x80\x80\x92\x9F\x9C", "&#x20AC;&#8364;&#x2019;&#x178;&#x153;"},
    {"&#x100;&#256;&#x1F600;&#99999999999999999999;", "????", "&#x100;&#256;&#x1F600;&#99999999999999999999;"},
    {"&#x0000041;", "A", "&#x0000041;"},
};

TEST(Text, DecodeTextFollowsTheOptions) {
    for (const DecodeRow& row : kDecode) {
        SCOPED_TRACE(row.text);
        contacts::XmlDocument document;
        EXPECT_EQ(document.DecodeText(row.text), row.references) << "default options";
        document.SetOptions(With(true, false));
        EXPECT_EQ(document.DecodeText(row.text), row.references);
        document.SetOptions(With(false, true));
        EXPECT_EQ(document.DecodeText(row.text), row.entityOnly);
        document.SetOptions(With(false, false));
        EXPECT_EQ(document.DecodeText(row.text), row.text);
    }
}

// The decoding rules read as plainly as they are stated, slow as that is: a reference
// runs to the next ";" and must hold nothing but digits in between.
std::string SlowDecode(const std::string& text) {
    static const char* const kEntities[][2] = {
        {"&AMP;", "&"}, {"&LT;", "<"}, {"&GT;", ">"}, {"&APOS;", "'"}, {"&QUOT;", "\""}};
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out.push_back(text[i++]);
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '#') {
            const bool hex = i + 2 < text.size() && (text[i + 2] == 'x' || text[i + 2] == 'X');
            const std::size_t start = i + (hex ? 3 : 2);
            const std::size_t semicolon = text.find(';', i + 2);
            bool ok = semicolon != std::string::npos && semicolon > start;
            std::uint64_t value = 0;
            for (std::size_t k = start; ok && k < semicolon; ++k) {
                const char c = text[k];
                const bool digit =
                    (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
                ok = digit;
                const int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
                value = std::min<std::uint64_t>(value * (hex ? 16 : 10) + static_cast<std::uint64_t>(d), 0xFFFFFFFFull);
            }
            if (ok && value > 0) {
                const int mapped = contacts::Cp1252FromCodePoint(static_cast<std::uint32_t>(value));
                out.push_back(mapped >= 0 ? static_cast<char>(mapped) : '?');
                i = semicolon + 1;
                continue;
            }
            out.push_back(text[i++]);
            continue;
        }
        bool matched = false;
        for (const auto& entity : kEntities) {
            const std::string upper = entity[0];
            std::string here = text.substr(i, upper.size());
            for (char& c : here)
                c = static_cast<char>(contacts::UpperByte(static_cast<unsigned char>(c)));
            if (here == upper) {
                out += entity[1];
                i += upper.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            out.push_back(text[i++]);
    }
    return out;
}

TEST(Text, DecodeTextAgreesWithAPlainReadingOfTheRulesOnRandomTexts) {
    // Texts made of the pieces that references and entities are built from, so that
    // nearly every "&" starts something that may or may not complete.
    static const std::string kPieces[] = {"&",    "#",     "x", "X",    ";",    "0",          "1",  "9",
                                          "4",    "A",     "e", "F",    "g",    "amp",        "LT", "gt;",
                                          "apos", "quot;", " ", "\xE9", "20AC", "99999999999"};
    std::mt19937 random(17);
    contacts::XmlDocument document;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int pieces = static_cast<int>(random() % 16);
        for (int p = 0; p < pieces; ++p)
            text += kPieces[random() % std::size(kPieces)];
        ASSERT_EQ(document.DecodeText(text), SlowDecode(text)) << text;
        // The reader decodes attribute values and text runs the same way.
        if (text.find('<') == std::string::npos && text.find('"') == std::string::npos) {
            contacts::XmlDocument read;
            read.ReadDocument("<c a=\"" + text + "\">" + text + "<b/></c>");
            ASSERT_EQ(read.Root().Properties().Item(0)->Value(), SlowDecode(text)) << text;
            if (text.find_first_not_of(' ') != std::string::npos) { // blanks alone before a child are no run
                ASSERT_EQ(read.Root().ChildAt(0)->Value(), SlowDecode(text)) << text;
            }
        }
    }
}

TEST(Text, EveryByteSurvivesEncodeThenDecode) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    for (contacts::XmlOptions options : {With(true, true), With(true, false), With(false, true), With(false, false)}) {
        contacts::XmlDocument document;
        document.SetOptions(options);
        EXPECT_EQ(document.DecodeText(document.EncodeText(all)), all);
    }
}

TEST(Text, TheWriterEscapesValuesAsEncodeTextDoesWhereverTheByteStands) {
    // The writer looks at texts eight bytes at a time; every byte that needs escaping, at
    // every place in and across those words, must still be found.
    for (contacts::XmlOptions options : {With(true, true), With(false, true), With(false, false)}) {
        for (char special : std::string("\"&'<>\x80\xE9\xFF\x7F\x01")) {
            for (std::size_t at = 0; at < 20; ++at) {
                std::string value(20, 'a');
                value[at] = special;
                contacts::XmlDocument document;
                document.SetOptions(options);
                document.Root().SetElementName("v");
                document.Root().SetValue(value);
                document.Root().AddAttribute("n", value);
                const std::string encoded = document.EncodeText(value);
                const std::string written = document.WriteDocumentToString();
                EXPECT_NE(written.find("<v n=\"" + encoded + "\">" + encoded + "</v>"), std::string::npos)
                    << static_cast<int>(static_cast<unsigned char>(special)) << " at " << at;
            }
        }
    }
}

TEST(Text, EscapingAppliesToDocumentNodesOnly) {
    contacts::XmlDocument document;
    document.Root().SetElementName("c");
    document.Root().AddChild("x").Items().Add(std::make_unique<contacts::XmlComment>(document.Root().ChildAt(0)));
    document.Root().ChildAt(0)->ChildAt(0)->SetValue(" a<b>&\xE9 ");
    auto sheet = std::make_unique<contacts::XmlStyleSheet>();
    sheet->AddAttribute("href", "a&b\xE9.xsl");
    document.Prolog().Add(std::move(sheet));
    document.Root().AddChildWithValue("p:y\xE9", "<&>").AddAttribute("n", "\"'");
    document.SetOptions(With(false, false));
    const std::string raw = document.WriteDocumentToString();
    document.SetOptions(contacts::XmlOptions::Default());
    EXPECT_EQ(document.WriteDocumentToString(), "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
                                                "<?xml-stylesheet href=\"a&b\xE9.xsl\"?>\r\n"
                                                "<c>\r\n"
                                                "  <x>\r\n"
                                                "    <!-- a<b>&\xE9 -->\r\n"
                                                "  </x>\r\n"
                                                "  <p:y&#xE9; n=\"&quot;&apos;\">&lt;&amp;&gt;</p:y&#xE9;>\r\n"
                                                "</c>\r\n");
    EXPECT_NE(raw.find("<p:y\xE9 n=\"\"'\"><&></p:y\xE9>"), std::string::npos);
}

} // namespace
