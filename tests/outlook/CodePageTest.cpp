#include "outlook/CodePage.h"

#include <gtest/gtest.h>

#include <string>

using namespace outlook;
using namespace std::string_literals;

namespace {

std::u16string Units(std::initializer_list<char16_t> units) {
    return std::u16string(units);
}

} // namespace

TEST(ToSystemCodePage, ConvertsTransliteratesOrReplaces) {
    const struct {
        std::u16string in;
        std::string out;
    } cases[] = {
        {u"", ""},
        {u"Plain ASCII \t\r\n~"s, "Plain ASCII \t\r\n~"},
        {u"nul \0 inside"s, "nul \0 inside"s},
        // Latin-1 keeps its bytes.
        {u"Müller café ß ÿ \u00A0", "M\xFCller caf\xE9 \xDF \xFF \xA0"},
        // Windows-1252's own characters in 0x80..0x9F stay as their bytes, not transliterated.
        {u"€ Œ œ Š š Ž ž Ÿ ƒ ˆ ˜ ‚ „ … † ‡ ‰ ‹ › ‘ ’ “ ” • – — ™",
         "\x80 \x8C \x9C \x8A \x9A \x8E \x9E \x9F \x83 \x88 \x98 \x82 \x84 \x85 \x86 \x87 \x89 \x8B \x9B \x91 "
         "\x92 \x93 \x94 \x95 \x96 \x97 \x99"},
        // The five bytes the code page leaves undefined stand for the C1 controls.
        {u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"},
        // Other scripts are transliterated, word by word.
        {u"Иван Петров", "Ivan Petrov"},
        {u"Łukasz Żółć", "Lukasz Z\xF3lc"},
        {u"Łódź", "L\xF3"
                  "dz"},
        {u"Ελένη", "Elene"},
        {u"北京", "bei jing"},
        // Nothing to transliterate to: one "?" per character, surrogate pairs included.
        {u"a\U0001F600b", "a?b"},
        {u"☃", "?"},
        // Decomposed letters are composed first; an accent that composes with nothing is dropped.
        {u"Cafe\u0301 A\u030A x\u0301 Ж\u0308", "Caf\xE9 \xC5 x Z"},
        {u"ﬁ Ё", "fi E"},
        // Unpaired surrogates, alone, at the ends and beside transliterated text.
        {Units({0xD800}), "?"},
        {Units({u'a', 0xDC00, u'b'}), "a?b"},
        {Units({0x0416, 0xD83D, 0x0416}), "Z?Z"},
        {Units({0xDE00, 0xD83D}), "??"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToSystemCodePage(c.in), c.out) << Utf16ToUtf8(c.in);
    }
}

TEST(FromSystemCodePage, IsTheInverseForEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    const std::u16string wide = FromSystemCodePage(all);
    ASSERT_EQ(wide.size(), 256u);
    EXPECT_EQ(wide[0x41], u'A');
    EXPECT_EQ(wide[0x80], u'€');
    EXPECT_EQ(wide[0x8C], u'Œ');
    EXPECT_EQ(wide[0x9F], u'Ÿ');
    EXPECT_EQ(wide[0x81], u'\u0081');
    EXPECT_EQ(wide[0xE9], u'é');
    EXPECT_EQ(ToSystemCodePage(wide), all);
}

TEST(Utf8, ConvertsBothWaysAndReplacesWhatIsInvalid) {
    const std::u16string text = u"aé€\U0001F600\0z"s;
    const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\0z"s;
    EXPECT_EQ(Utf16ToUtf8(text), utf8);
    EXPECT_EQ(Utf8ToUtf16(utf8), text);

    const struct {
        std::string in;
        std::u16string out;
    } invalid[] = {
        {"\x80x", u"\uFFFDx"},                             // a lone continuation byte
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong
        {"\xE2\x82", u"\uFFFD"},                           // cut short at the end
        {"\xE2\x82x", u"\uFFFDx"},                         // cut short in the middle
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\xFF", u"\uFFFD"},
    };
    for (const auto& c : invalid) {
        EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
    }
    EXPECT_EQ(Utf16ToUtf8(Units({u'a', 0xD800, u'b', 0xDC00})), "a\xEF\xBF\xBD"
                                                                "b\xEF\xBF\xBD");
}
