#include "outlook/cards/CardText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace outlook::cards;
using namespace std::string_literals;

// Whether a field is UTF-8 decides between UTF-8 and Windows-1252 for the whole field,
// so a decoder that accepts too much garbles 8-bit files and one that accepts too little
// garbles UTF-8 ones.
TEST(CardText, StrictUtf8TellsWellFormedFromEverythingElse) {
    const struct {
        std::string in;
        bool wellFormed;
        std::u16string out;
    } cases[] = {
        {"", true, u""},
        {"nul \0 inside"s, true, u"nul \0 inside"s},
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true, u"aé€\U0001F600"},
        {"\xEF\xBB\xBF"
         "x",
         true, u"\uFEFFx"},                                          // a mark inside a field is a character
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", true, u"\uFFFF\U0010FFFF"}, // noncharacters are well-formed
        {"caf\xE9", false, u""},                                     // Latin-1
        {"\x80", false, u""},                                        // a lone continuation byte
        {"\xC0\xAF", false, u""},                                    // overlong
        {"\xE0\x80\xAF", false, u""},                                // overlong, three bytes
        {"\xC3", false, u""},                                        // cut short at the end
        {"\xE2\x82x", false, u""},                                   // cut short in the middle
        {"\xED\xA0\x80", false, u""},                                // an encoded surrogate
        {"\xF4\x90\x80\x80", false, u""},                            // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", false, u""},                        // five bytes
        {"\xFF", false, u""},
    };
    for (const auto& c : cases) {
        std::u16string out = u"left over";
        EXPECT_EQ(DecodeUtf8(c.in, out), c.wellFormed) << c.in;
        if (c.wellFormed) {
            EXPECT_EQ(out, c.out) << c.in;
        }
    }
    EXPECT_EQ(DecodeUtf8Or1252("Ren\xC3\xA9"
                               "e"),
              u"Renée");
    EXPECT_EQ(DecodeUtf8Or1252("Ren\xE9"
                               "e \x80"),
              u"Renée €");
}

TEST(CardText, Utf16AppendsAsUtf8WithUnpairedSurrogatesReplaced) {
    std::string out = "kept ";
    AppendUtf16AsUtf8(u"é\U0001F600", out);
    AppendUtf16AsUtf8(std::u16string{u'a', char16_t(0xDC00), char16_t(0xD800)}, out);
    EXPECT_EQ(out, "kept \xC3\xA9\xF0\x9F\x98\x80"
                   "a\xEF\xBF\xBD\xEF\xBF\xBD");
}

// UTF-16 files arrive in pieces; a surrogate pair cut by a piece's end must come out whole.
TEST(CardText, Utf16FilesAreReadAsUtf8AcrossPieceBoundaries) {
    for (const bool little : {true, false}) {
        std::u16string text = u"x";
        while (text.size() < 64 * 1024 / 2 - 2)
            text += u'a';
        text += u"\U0001F600 é";
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (char16_t u : text) {
            const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
            bytes += little ? std::string{lo, hi} : std::string{hi, lo};
        }
        std::istringstream in(bytes);
        Utf8Source source(in);
        std::string utf8;
        while (source.ReadPiece(utf8)) {
        }
        std::string expected(text.size() - 4, 'a');
        expected[0] = 'x';
        EXPECT_EQ(utf8, expected + "\xF0\x9F\x98\x80 \xC3\xA9") << (little ? "LE" : "BE");
    }
}
