// Names in the scripts an address book meets, each with the bytes the 8-bit document
// gets for it. Built into the native tests and into the Windows tests (under Wine), so
// that both programs are held to the same bytes.
#include "outlook/CodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ScriptNames, EveryScriptGivesTheSameLatinBytesOnEveryPlatform) {
    struct Case {
        const char* Script;
        std::u16string Name;
        std::string Bytes;
    };
    // Letters the code page has stay as they are; the rest is rewritten letter by letter.
    // A mark that has no plain Latin letter (Arabic ain, Malayalam chillu, Syriac alaph)
    // is a "?" everywhere.
    const Case cases[] = {
        {"Latin with accents", u"Zoë Łódź-Dvořák Nguyễn Ærøskøbing",
         "Zo\xEB L\xF3"
         "dz-Dvor\xE1k Nguyen \xC6r\xF8sk\xF8"
         "bing"},
        {"Greek", u"Γιώργος Παπαδόπουλος", "Giorgos Papadopoulos"},
        {"Cyrillic", u"Иван Петров", "Ivan Petrov"},
        {"Armenian", u"Արամ Խաչատրյան", "Aram Xac'atryan"},
        {"Georgian", u"ნინო ბერიძე", "nino beridze"},
        {"Hebrew", u"דוד כהן", "dwd khn"},
        {"Arabic", u"محمد علي", "mhmd ?ly"},
        {"Devanagari", u"राहुल शर्मा", "rahula sarma"},
        {"Bengali", u"সৌরভ গাঙ্গুলী", "saurabha ganguli"},
        {"Gujarati", u"નરેન્દ્ર પટેલ", "narendra patela"},
        {"Gurmukhi", u"ਹਰਪ੍ਰੀਤ ਸਿੰਘ", "haraprita sigha"},
        {"Tamil", u"கமல் ஹாசன்", "kamal hacan"},
        {"Telugu", u"వెంకట రావు", "venkata ravu"},
        {"Malayalam", u"മോഹൻലാൽ", "meaha?la?"},
        {"Thai", u"สมชาย ใจดี", "smchay cidi"},
        {"Hangul", u"김민준", "gimminjun"},
        {"Hiragana", u"さくら", "sakura"},
        {"Katakana", u"タナカ ケンジ", "tanaka kenji"},
        {"Han, a Japanese name", u"山田太郎", "shan tian tai lang"},
        {"Han, a Chinese name", u"王小明", "wang xiao ming"},
        {"Ethiopic", u"አበበ ቢቂላ", "ababa biqila"},
        {"Syriac", u"ܐܦܪܝܡ", "?prym"},
        // Decomposed input is composed first: the code page has the composed letter.
        {"Latin, decomposed", u"Rene\u0301e Mu\u0308ller",
         "Ren\xE9"
         "e M\xFCller"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outlook::ToSystemCodePage(c.Name), c.Bytes) << c.Script;
    }
}

} // namespace
