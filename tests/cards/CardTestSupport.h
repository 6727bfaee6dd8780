// Helpers of the vCard and CSV tests: expected contact texts written compactly, their
// readable form for failure messages, and file bytes in the encodings exports use.
#pragma once

#include "outlook/CodePage.h"
#include "outlook/cards/CardContact.h"
#include "outlook/cards/CsvReader.h"
#include "outlook/cards/VCardReader.h"

#include <initializer_list>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace cardtest {

using outlook::ContactProperty;
using outlook::cards::ContactTexts;

// The listed properties (UTF-8); every other one empty.
inline ContactTexts Texts(std::initializer_list<std::pair<ContactProperty, const char*>> values) {
    ContactTexts out;
    for (const auto& [property, text] : values)
        out[static_cast<std::size_t>(property)] = outlook::Utf8ToUtf16(text);
    return out;
}

inline std::string Describe(const ContactTexts& texts) {
    std::string out;
    for (int i = 0; i < outlook::kContactPropertyCount; ++i) {
        const std::u16string& value = texts[static_cast<std::size_t>(i)];
        if (value.empty())
            continue;
        std::string text = outlook::Utf16ToUtf8(value);
        std::string shown;
        for (char c : text)
            shown += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
        out += std::string("  ") + outlook::ContactPropertyName(static_cast<ContactProperty>(i)) + " = \"" + shown +
               "\"\n";
    }
    return out;
}

inline std::string Utf16Bytes(const std::string& utf8, bool littleEndian, bool bom) {
    std::u16string text = outlook::Utf8ToUtf16(utf8);
    if (bom)
        text.insert(text.begin(), u'\uFEFF');
    std::string out;
    for (char16_t c : text) {
        const char lo = static_cast<char>(c & 0xFF);
        const char hi = static_cast<char>(c >> 8);
        out += littleEndian ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
}

// What a reader gave for a file: the contacts as Outlook's texts, and each result in
// file order ("card", "row" for CSV, or "damaged").
struct ReadResult {
    bool HeaderKnown = true; // CSV: the header names columns the reader knows
    std::vector<ContactTexts> Cards;
    std::vector<std::string> Sequence;
};

// Reads the whole file with a VCardReader or a CsvContactReader, converting from charset
// (CharsetOfHead) if one is given.
template <typename Reader> ReadResult ReadAll(const std::string& bytes, const std::string& charset = {}) {
    constexpr bool csv = std::is_same_v<Reader, outlook::cards::CsvContactReader>;
    std::istringstream in(bytes);
    Reader reader(in, charset);
    ReadResult out;
    if constexpr (csv) {
        out.HeaderKnown = reader.ReadHeader();
        if (!out.HeaderKnown)
            return out;
    }
    outlook::cards::CardContact card;
    for (typename Reader::Result r; (r = reader.Next(card)) != Reader::Result::End;) {
        if (r == Reader::Result::Card) {
            out.Cards.push_back(outlook::cards::MapToContactProperties(card));
            out.Sequence.push_back(csv ? "row" : "card");
        } else {
            out.Sequence.push_back("damaged");
        }
    }
    return out;
}

} // namespace cardtest
