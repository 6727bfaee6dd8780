#include "outlook/cards/CardText.h"

#include "outlook/Charset.h"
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
    if (encoding_ == FileEncoding::Utf8 && charset_.empty()) {
        out.append(raw, skip, std::string::npos);
        return true;
    }
    if (encoding_ == FileEncoding::Utf8) {
        // The sets a detector names never use the CR or LF byte inside a character, so
        // whole lines convert on their own.
        std::size_t end = raw.size();
        if (in_) {
            const std::size_t lf = raw.find_last_of("\r\n");
            if (lf != std::string::npos && lf >= skip)
                end = lf + 1;
            else if (raw.size() < kCharsetHeadBytes)
                end = skip; // a line this long is no name or address: cut it anywhere
        }
        pending_.assign(raw, end, std::string::npos);
        std::u16string text;
        const std::string_view lines = std::string_view(raw).substr(skip, end - skip);
        if (!DecodeFromCharset(lines, charset_, text))
            text = FromSystemCodePage(lines);
        AppendUtf16AsUtf8(text, out);
        return true;
    }
    // The byte order is undone here, two bytes a unit; a surrogate pair cut at the end of a
    // piece waits for the rest of it (below).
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

FileCharset CharsetOfHead(std::string_view head) {
    std::size_t bom = 0;
    if (DetectEncoding(head, bom) != FileEncoding::Utf8)
        return {};
    head.remove_prefix(bom);
    // Files that are UTF-8 but for a few fields written by an older program are read
    // field by field; only one with more bytes foreign to UTF-8 than characters of it is
    // in another set.
    std::size_t utf8 = 0;
    std::size_t foreign = 0;
    std::u16string ignored;
    for (std::size_t i = 0; i < head.size();) {
        const auto lead = static_cast<unsigned char>(head[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (i + length <= head.size() && DecodeUtf8(head.substr(i, length), ignored)) {
            ++utf8;
            i += length;
        } else {
            ++foreign;
            ++i;
        }
    }
    if (foreign <= 1 || utf8 >= foreign) // one: a character cut at the head's end
        return {};
    const std::string name = DetectCharset(head);
    // UTF-16 and UTF-32 were ruled out by their zero bytes: the detector is guessing.
    if (name.empty() || UpperAscii(name).starts_with("UTF"))
        return {{}, true};
    // These the field-by-field reading already decodes.
    const std::string upper = UpperAscii(name);
    if (upper == "WINDOWS-1252" || upper == "ISO-8859-1")
        return {};
    return {name, false};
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

std::string_view TrimAsciiBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace outlook::cards
