#include "outlook/CodePage.h"

#include "outlook/Transliterate.h"

#include <array>
#include <cstdint>

namespace outlook {

namespace {

// Windows-1252 bytes 0x80..0x9F; the five bytes the code page leaves undefined stand for
// the C1 control of the same value, as Windows' own table has it. Our own table, not ICU's
// windows-1252 converter: ICU leaves those five bytes unmapped, and the transliteration
// below needs to know character by character what the code page lacks.
constexpr std::array<char16_t, 32> kHighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The code-page byte for c, or -1 when the code page lacks it. Most texts never get
// past the first test.
int Cp1252Byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<int>(c);
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

// The code point starting at text[i] and its length in code units; an unpaired
// surrogate comes back as itself with length 1.
char32_t CodePointAt(std::u16string_view text, std::size_t i, std::size_t& length) {
    const char32_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
        length = 2;
        return 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    }
    length = 1;
    return c;
}

void AppendMapped(std::u16string_view text, std::string& out) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 0;
        const int byte = Cp1252Byte(CodePointAt(text, i, length));
        out.push_back(byte >= 0 ? static_cast<char>(byte) : '?');
        i += length;
    }
}

// A run of characters that the code page lacks. The run goes to the transliterator as a
// whole because some scripts transliterate by context; unpaired surrogates split it.
void AppendTransliterated(std::u16string_view run, std::string& out) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < run.size();) {
        std::size_t length = 0;
        const char32_t c = CodePointAt(run, i, length);
        if (length == 1 && (IsHighSurrogate(c) || IsLowSurrogate(c))) {
            if (i > start) {
                AppendMapped(detail::TransliterateToLatin(run.substr(start, i - start)), out);
            }
            out.push_back('?');
            start = i + 1;
        }
        i += length;
    }
    if (run.size() > start) {
        AppendMapped(detail::TransliterateToLatin(run.substr(start)), out);
    }
}

} // namespace

std::string ToSystemCodePage(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    std::u16string composed;
    bool isComposed = false;
    for (std::size_t i = 0; i < text.size();) {
        const int byte = Cp1252Byte(text[i]);
        if (byte >= 0) {
            out.push_back(static_cast<char>(byte));
            ++i;
            continue;
        }
        if (!isComposed) {
            // A decomposed letter ("e" + combining acute) may be one the code page has,
            // so start again on the composed form; only texts that need it pay for this.
            isComposed = true;
            composed = detail::ComposeCanonical(text);
            if (composed != text) {
                text = composed;
                out.clear();
                i = 0;
                continue;
            }
        }
        std::size_t end = i + 1;
        while (end < text.size() && Cp1252Byte(text[end]) < 0) {
            ++end;
        }
        AppendTransliterated(text.substr(i, end - i), out);
        i = end;
    }
    return out;
}

std::u16string FromSystemCodePage(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        out.push_back(byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : static_cast<char16_t>(byte));
    }
    return out;
}

} // namespace outlook
