/*
 * Escapes text for XML and turns it back, on single-byte Windows-1252 strings, and compares such
 * strings without regard to case. Encoding and decoding append to the caller's string and take the
 * same options, so text written under one setting is read back under the same one. The work is
 * driven by constant tables indexed by byte value, which is why a char is cast to unsigned char
 * before it is used as an index. Decoding is a single pass: produced characters are not scanned
 * again, so "&amp;lt;" becomes "&lt;" and not "<".
 */
#include "contacts/XmlText.h"

#include <array>
#include <cstring>

namespace contacts {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// What one byte becomes; empty for "copy it as it is".
struct EncodeTable {
    // The views point at string literals, so they stay valid for the whole run.
    std::array<std::string_view, 256> entries{};
    constexpr explicit EncodeTable(bool highBytes) {
        entries['"'] = "&quot;";
        entries['&'] = "&amp;";
        entries['\''] = "&apos;";
        entries['<'] = "&lt;";
        entries['>'] = "&gt;";
        if (highBytes) {
            // The counter is an int because an unsigned char could never exceed 0xFF and the loop
            // would not end. The entry is only the opening of the reference; AppendEncoded adds
            // the digits and the ";".
            for (int b = 0x80; b <= 0xFF; ++b)
                entries[static_cast<std::size_t>(b)] = "&#x";
        }
    }
};

constexpr EncodeTable kEntitiesOnly{false};
constexpr EncodeTable kFull{true};

// The text must not be a view into out, since growing out may move its storage while p still
// points at the old one.
void AppendEncoded(std::string& out, std::string_view text, const EncodeTable& table) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end) {
        // Copy the longest run that needs no escaping in one go; most texts are one run.
        const char* run = p;
        while (p != end && table.entries[static_cast<unsigned char>(*p)].empty())
            ++p;
        out.append(run, static_cast<std::size_t>(p - run));
        if (p == end)
            break;
        const auto byte = static_cast<unsigned char>(*p);
        out.append(table.entries[byte]);
        // With kEntitiesOnly this point is never reached for a high byte, as its entry is empty
        // and it was copied with the run. With kFull, 0xE9 becomes "&#x" plus "E", "9" and ";",
        // giving "&#xE9;".
        if (byte >= 0x80) {
            out.push_back(kHexDigits[byte >> 4]);
            out.push_back(kHexDigits[byte & 0x0F]);
            out.push_back(';');
        }
        ++p;
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "&#...;" at text[0]; false leaves the "&" to be copied as it is. Only digits may stand
// before the ";", so the scan stops at the first byte that is no digit instead of searching
// on for a ";": a text of many "&#" without one is then read in one pass, not one per "&#".
bool DecodeCharRef(std::string_view text, std::string& out, std::size_t& consumed) {
    // The size test guards the read of text[2] below. On every false return, out and consumed are
    // left untouched.
    if (text.size() < 3 || text[1] != '#')
        return false;
    const bool hex = text[2] == 'x' || text[2] == 'X';
    std::size_t pos = hex ? 3 : 2;
    const std::size_t digitsStart = pos;
    // Saturated, so that an absurdly long number stays "large" instead of wrapping round
    // into a small, wrong byte.
    std::uint64_t value = 0;
    for (; pos < text.size(); ++pos) {
        const int d = hex ? HexValue(text[pos]) : (text[pos] >= '0' && text[pos] <= '9' ? text[pos] - '0' : -1);
        if (d < 0)
            break;
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
        if (value > 0xFFFFFFFFull)
            value = 0xFFFFFFFFull;
    }
    // This turns down "&#;" and "&#x;", a number cut off by the end of the text, and zero, so no
    // reference can put a null byte into the result.
    if (pos == digitsStart || pos >= text.size() || text[pos] != ';' || value == 0)
        return false;
    // Values up to 0xFF are taken as the byte itself, matching what AppendEncoded writes. Both
    // "&#x80;" and "&#x20AC;" therefore give byte 0x80.
    if (value <= 0xFF) {
        out.push_back(static_cast<char>(value));
    } else {
        int mapped = Cp1252FromCodePoint(static_cast<std::uint32_t>(value));
        // A character with no Windows-1252 byte becomes "?", and so does a saturated number.
        out.push_back(mapped >= 0 ? static_cast<char>(mapped) : '?');
    }
    consumed = pos + 1;
    return true;
}

// Only the text is folded, so the prefix must already be in capitals.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (UpperByte(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(prefix[i]))
            return false;
    }
    return true;
}

bool DecodeEntity(std::string_view text, std::string& out, std::size_t& consumed) {
    struct Entity {
        std::string_view upper;
        char byte;
    };
    // Each name includes its ";", so "&amp" without one is not matched. No name is the start of
    // another, so their order does not matter.
    static constexpr Entity kEntities[] = {
        {"&AMP;", '&'}, {"&LT;", '<'}, {"&GT;", '>'}, {"&APOS;", '\''}, {"&QUOT;", '"'},
    };
    for (const Entity& e : kEntities) {
        if (StartsWithNoCase(text, e.upper)) {
            out.push_back(e.byte);
            consumed = e.upper.size();
            return true;
        }
    }
    return false;
}

struct UpperTable {
    std::array<unsigned char, 256> map{};
    constexpr UpperTable() {
        for (int b = 0; b < 256; ++b)
            map[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
        for (int b = 'a'; b <= 'z'; ++b)
            map[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b - 0x20);
        // Accented letters lie 0x20 above their capitals, for example 0xE9 to 0xC9. 0xFF is left
        // out because the same step would lead to 0xDF, a different letter.
        for (int b = 0xE0; b <= 0xFE; ++b) {
            if (b != 0xF7) // the division sign has no capital
                map[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b - 0x20);
        }
        map[0x9A] = 0x8A; // s caron
        map[0x9C] = 0x8C; // oe
        map[0x9E] = 0x8E; // z caron
        map[0xFF] = 0x9F; // y diaeresis
    }
};

constexpr UpperTable kUpper{};

} // namespace

// AutoEncodeValue includes the five entities, so it is tested first and wins when both options are
// set.
void EncodeAppend(std::string& out, std::string_view text, XmlOptions options) {
    if (options.Contains(XmlOption::AutoEncodeValue))
        AppendEncoded(out, text, kFull);
    else if (options.Contains(XmlOption::AutoEncodeEntity))
        AppendEncoded(out, text, kEntitiesOnly);
    else
        out.append(text);
}

void DecodeAppend(std::string& out, std::string_view text, XmlOptions options) {
    const bool references = options.Contains(XmlOption::AutoEncodeValue);
    if (!references && !options.Contains(XmlOption::AutoEncodeEntity)) {
        out.append(text);
        return;
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        const void* amp = std::memchr(text.data() + pos, '&', text.size() - pos);
        if (amp == nullptr) {
            out.append(text.substr(pos));
            return;
        }
        std::size_t at = static_cast<std::size_t>(static_cast<const char*>(amp) - text.data());
        out.append(text.substr(pos, at - pos));
        std::string_view rest = text.substr(at);
        std::size_t consumed = 0;
        // Without AutoEncodeValue a numeric reference stays as literal text, and it is not tried
        // as a named entity either.
        if (rest.size() > 1 && rest[1] == '#') {
            if (references && DecodeCharRef(rest, out, consumed)) {
                pos = at + consumed;
                continue;
            }
        } else if (DecodeEntity(rest, out, consumed)) {
            pos = at + consumed;
            continue;
        }
        // Only the "&" is consumed, so an entity right behind it is still found: "&&lt;" becomes
        // "&<".
        out.push_back('&');
        pos = at + 1;
    }
}

// Returns an int so that -1, meaning no such character, stays distinct from byte 0xFF.
int Cp1252FromCodePoint(std::uint32_t codePoint) {
    // The 27 characters that Windows-1252 puts in 0x80..0x9F; everything else above 0xFF is absent.
    static constexpr struct {
        std::uint16_t codePoint;
        std::uint8_t byte;
    } kHigh[] = {
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86}, {0x2021, 0x87},
        {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91},
        {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98},
        {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
    };
    if (codePoint <= 0xFF)
        return static_cast<int>(codePoint);
    for (const auto& entry : kHigh) {
        if (entry.codePoint == codePoint)
            return entry.byte;
    }
    return -1;
}

unsigned char UpperByte(unsigned char byte) {
    return kUpper.map[byte];
}

// Folding keeps the length, so texts of different sizes can be rejected at once. Identical bytes
// skip the table lookup.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && UpperByte(static_cast<unsigned char>(a[i])) != UpperByte(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace contacts
