#include "outlook/cards/CardText.h"

#include "outlook/CodePage.h"

namespace outlook::cards {
namespace {

constexpr std::size_t kPieceSize = 64 * 1024;

char UpperChar(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

FileEncoding DetectEncoding(std::string_view head, std::size_t& bomLength) {
    auto at = [&](std::size_t i) { return i < head.size() ? static_cast<unsigned char>(head[i]) : 0x100u; };
    bomLength = 0;
    if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
        bomLength = 3;
        return FileEncoding::Utf8;
    }
    if (at(0) == 0xFF && at(1) == 0xFE) {
        bomLength = 2;
        return FileEncoding::Utf16LE;
    }
    if (at(0) == 0xFE && at(1) == 0xFF) {
        bomLength = 2;
        return FileEncoding::Utf16BE;
    }
    // Without a mark: text of ASCII letters has every other byte zero.
    if (head.size() >= 4) {
        if (at(0) != 0 && at(1) == 0 && at(2) != 0 && at(3) == 0)
            return FileEncoding::Utf16LE;
        if (at(0) == 0 && at(1) != 0 && at(2) == 0 && at(3) != 0)
            return FileEncoding::Utf16BE;
    }
    return FileEncoding::Utf8;
}

bool Utf8Source::ReadPiece(std::string& out) {
    if (!in_)
        return false;
    std::string raw = std::move(pending_);
    pending_.clear();
    const std::size_t had = raw.size();
    raw.resize(had + kPieceSize);
    in_.read(raw.data() + had, static_cast<std::streamsize>(kPieceSize));
    raw.resize(had + static_cast<std::size_t>(in_.gcount()));
    std::size_t skip = 0;
    if (!started_) {
        started_ = true;
        encoding_ = DetectEncoding(raw, skip);
    }
    if (raw.size() == skip)
        return false;
    if (encoding_ == FileEncoding::Utf8) {
        out.append(raw, skip, std::string::npos);
        return true;
    }
    // The byte order is undone here, not by a converter: this library is built for Windows
    // too, where no ICU is at hand and the platform converter knows no UTF-16 byte orders.
    const bool little = encoding_ == FileEncoding::Utf16LE;
    std::u16string units;
    std::size_t i = skip;
    for (; i + 1 < raw.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(raw[i + (little ? 0 : 1)]);
        const auto hi = static_cast<unsigned char>(raw[i + (little ? 1 : 0)]);
        units.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    // A high surrogate at the end waits for its partner in the next piece.
    if (!units.empty() && units.back() >= 0xD800 && units.back() < 0xDC00 && in_) {
        units.pop_back();
        i -= 2;
    }
    pending_.assign(raw, i, std::string::npos);
    if (!in_ && !pending_.empty())
        pending_.clear(); // an odd byte at the very end is not a character
    AppendUtf16AsUtf8(units, out);
    return true;
}

void AppendUtf16AsUtf8(std::u16string_view text, std::string& out) {
    out += Utf16ToUtf8(text);
}

bool DecodeUtf8(std::string_view bytes, std::u16string& out) {
    return Utf8ToUtf16Strict(bytes, out);
}

std::u16string DecodeUtf8Or1252(std::string_view bytes) {
    std::u16string out;
    if (DecodeUtf8(bytes, out))
        return out;
    return FromSystemCodePage(bytes);
}

std::u16string DecodeCharset(std::string_view bytes, std::string_view charset) {
    const std::string name = UpperAscii(charset);
    if (name == "ISO-8859-1" || name == "ISO8859-1" || name == "LATIN1" || name == "US-ASCII" || name == "ASCII") {
        std::u16string out;
        out.reserve(bytes.size());
        for (char c : bytes)
            out.push_back(static_cast<unsigned char>(c));
        return out;
    }
    if (name == "WINDOWS-1252" || name == "CP1252" || name == "ANSI")
        return FromSystemCodePage(bytes);
    return DecodeUtf8Or1252(bytes);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperChar(a[i]) != UpperChar(b[i]))
            return false;
    return true;
}

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = UpperChar(c);
    return out;
}

std::u16string TrimBlanks(std::u16string_view text) {
    std::size_t b = 0;
    while (b < text.size() && (text[b] == u' ' || text[b] == u'\t'))
        ++b;
    std::size_t e = text.size();
    while (e > b && (text[e - 1] == u' ' || text[e - 1] == u'\t'))
        --e;
    return std::u16string(text.substr(b, e - b));
}

} // namespace outlook::cards
