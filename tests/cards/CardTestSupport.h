// Helpers of the vCard and CSV tests: expected contact texts written compactly, their
// readable form for failure messages, and file bytes in the encodings exports use.
#pragma once

#include "outlook/CodePage.h"
#include "outlook/cards/CardContact.h"

#include <initializer_list>
#include <string>
#include <utility>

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

} // namespace cardtest
