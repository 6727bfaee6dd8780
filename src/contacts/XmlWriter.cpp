#include "contacts/XmlIo.h"
#include "contacts/XmlText.h"

#include <array>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace contacts {
#endif

namespace {

constexpr std::size_t kBufferSize = 1 << 16;
// The longest form of one byte is six bytes ("&quot;", "&#xE9;"), so texts are encoded in
// slices that surely fit a drained buffer.
constexpr std::size_t kSlice = kBufferSize / 8;
constexpr std::string_view kLineBreak = "\r\n";

} // namespace

// 0: the byte as it is; 1: a named entity; 2: a character reference.
struct EscapeTable {
    std::array<std::uint8_t, 256> kind{};
    constexpr explicit EscapeTable(bool references) {
        for (char c : {'"', '&', '\'', '<', '>'})
            kind[static_cast<unsigned char>(c)] = 1;
        if (references) {
            for (int b = 0x80; b <= 0xFF; ++b)
                kind[static_cast<std::size_t>(b)] = 2;
        }
    }
};

namespace {
using contacts::EscapeTable;

constexpr EscapeTable kEntitiesOnly{false};
constexpr EscapeTable kEntitiesAndReferences{true};

#if defined(__SSE2__)
// One bit per byte of v that needs escaping: one of the five markup characters or, with
// references, a byte with its high bit set.
unsigned EscapeMask(__m128i v, bool references) {
    const __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('&'))),
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\'')),
                     _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')), _mm_cmpeq_epi8(v, _mm_set1_epi8('>')))));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (references)
        mask |= static_cast<unsigned>(_mm_movemask_epi8(v));
    return mask;
}

__m128i Load16(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
#endif

// Whether text needs no escaping at all, as most values do. Short texts are checked as
// two overlapping words packed into one vector, so no byte outside the text is read.
bool AllPlain(std::string_view text, const EscapeTable& table) {
    const char* p = text.data();
    const std::size_t n = text.size();
#if defined(__SSE2__)
    const bool references = &table == &kEntitiesAndReferences;
    if (n >= 16) {
        for (std::size_t pos = 0; pos + 16 < n; pos += 16) {
            if (EscapeMask(Load16(p + pos), references) != 0)
                return false;
        }
        return EscapeMask(Load16(p + n - 16), references) == 0;
    }
    if (n >= 8) {
        std::uint64_t head;
        std::uint64_t tail;
        std::memcpy(&head, p, 8);
        std::memcpy(&tail, p + n - 8, 8);
        return EscapeMask(_mm_set_epi64x(static_cast<long long>(tail), static_cast<long long>(head)), references) == 0;
    }
    if (n >= 4) {
        std::uint32_t head;
        std::uint32_t tail;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, p + n - 4, 4);
        const std::uint64_t both = head | static_cast<std::uint64_t>(tail) << 32;
        return EscapeMask(_mm_set_epi64x(0, static_cast<long long>(both)), references) == 0;
    }
#endif
    for (std::size_t i = 0; i < n; ++i) {
        if (table.kind[static_cast<unsigned char>(p[i])] != 0)
            return false;
    }
    return true;
}

// How many leading bytes of text need no escaping.
std::size_t PlainPrefix(std::string_view text, const EscapeTable& table) {
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t pos = 0;
#if defined(__SSE2__)
    const bool references = &table == &kEntitiesAndReferences;
    for (; pos + 16 <= size; pos += 16) {
        if (const unsigned mask = EscapeMask(Load16(data + pos), references))
            return pos + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    while (pos < size && table.kind[static_cast<unsigned char>(data[pos])] == 0)
        ++pos;
    return pos;
}
} // namespace

XmlWriter::XmlWriter(ByteSink& sink, const XmlDocument* document)
    : sink_(sink), document_(document), options_(document != nullptr ? document->Options() : XmlOptions::Default()),
      indent_(document != nullptr ? document->IndentString() : std::string("  ")), buffer_(kBufferSize) {
    if (!options_.Contains(XmlOption::AutoIndent))
        indent_.clear();
    table_ = options_.Contains(XmlOption::AutoEncodeValue)    ? &kEntitiesAndReferences
             : options_.Contains(XmlOption::AutoEncodeEntity) ? &kEntitiesOnly
                                                              : nullptr;
    cursor_ = buffer_.data();
    end_ = cursor_ + buffer_.size();
}

void XmlWriter::Drain(std::size_t n) {
    Flush();
    if (n > buffer_.size()) {
        buffer_.resize(n);
        cursor_ = buffer_.data();
        end_ = cursor_ + buffer_.size();
    }
}

void XmlWriter::Flush() {
    const std::size_t used = static_cast<std::size_t>(cursor_ - buffer_.data());
    cursor_ = buffer_.data();
    if (used > 0)
        sink_.Write(buffer_.data(), used);
}

void XmlWriter::PutLong(std::string_view text) {
    if (text.empty())
        return;
    while (text.size() > buffer_.size()) {
        Reserve(buffer_.size());
        const std::size_t n = static_cast<std::size_t>(end_ - cursor_);
        std::memcpy(cursor_, text.data(), n);
        cursor_ += n;
        text.remove_prefix(n);
    }
    Reserve(text.size());
    std::memcpy(cursor_, text.data(), text.size());
    cursor_ += text.size();
}

void XmlWriter::Encode(std::string_view text) {
    if (table_ == nullptr || AllPlain(text, *table_))
        Put(text);
    else
        EncodeEscaped(text);
}

// Kept out of Encode, so that the plain texts do not pay for this part's registers.
void XmlWriter::EncodeEscaped(std::string_view text) {
    const EscapeTable* table = table_;
    // Copy what precedes the first byte that needs escaping in one piece.
    const std::size_t plain = PlainPrefix(text, *table);
    Put(text.substr(0, plain));
    text.remove_prefix(plain);
    static constexpr char kHex[] = "0123456789ABCDEF";
    while (!text.empty()) {
        const std::size_t slice = text.size() < kSlice ? text.size() : kSlice;
        Reserve(slice * 6);
        char* out = cursor_;
        for (std::size_t i = 0; i < slice; ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            switch (table->kind[byte]) {
            case 0:
                *out++ = static_cast<char>(byte);
                break;
            case 1: {
                const char* entity = byte == '"'    ? "&quot;"
                                     : byte == '&'  ? "&amp;"
                                     : byte == '\'' ? "&apos;"
                                     : byte == '<'  ? "&lt;"
                                                    : "&gt;";
                const std::size_t length = std::strlen(entity);
                std::memcpy(out, entity, length);
                out += length;
                break;
            }
            default:
                out[0] = '&';
                out[1] = '#';
                out[2] = 'x';
                out[3] = kHex[byte >> 4];
                out[4] = kHex[byte & 0x0F];
                out[5] = ';';
                out += 6;
            }
        }
        cursor_ = out;
        text.remove_prefix(slice);
    }
}

void XmlWriter::WriteNode(const XmlNode& node, std::string_view prefix) {
    if (node.IsElement())
        WriteElementTree(node, prefix);
    else
        WriteLeaf(node, prefix);
}

XmlWriter::NameEntry& XmlWriter::MakeTags(NameEntry& entry, const QualifiedName& name) {
    entry.name = &name;
    entry.lineTree = 0;
    entry.closeTree = 0;
    std::string full = name.nameSpace.empty() ? name.name : name.nameSpace + ":" + name.name;
    std::string encoded;
    contacts::EncodeAppend(encoded, full, options_);
    // "<!" and "<?" open prolog items, "<!--" and "<![CDATA[" comments and CDATA sections,
    // "</" an end tag and "< " nothing at all: an element whose name would begin so could
    // not be read back. An empty prefix before the name (a bare ":") reads as no prefix, so
    // the same name comes back and the file stays readable.
    if (encoded.empty() || encoded.front() == '!' || encoded.front() == '?')
        encoded.insert(encoded.begin(), ':');
    entry.open = "<" + encoded;
    entry.close = "</" + encoded + ">\r\n";
    entry.attribute = " " + full + "=\"";
    return entry;
}

void XmlWriter::WriteStartTag(const XmlNode& elem, const std::string& linePrefix) {
    NameEntry& tags = Tags(*elem.qname_);
    if (tags.lineTree != currentTree_ || tags.linePrefix != linePrefix.size()) {
        tags.line.assign(linePrefix).append(tags.open);
        tags.lineTree = currentTree_;
        tags.linePrefix = linePrefix.size();
    }
    Put(tags.line);
    if (const XmlAttributes* props = elem.PropertiesOrNull()) {
        for (const XmlAttribute* p = props->First(); p != nullptr; p = XmlAttributes::Next(*p)) {
            Put(Tags(*p->qname_).attribute);
            Encode(p->value_.View());
            Put('"');
        }
    }
}

void XmlWriter::WriteElementTree(const XmlNode& top, std::string_view prefix) {
    using Child = std::unique_ptr<XmlNode>;
    struct Frame {
        const XmlNode* elem;
        const Child* next; // the children still to write; the list does not change meanwhile
        const Child* end;
        std::size_t prefixLength; // of the element's own prefix
    };
    // Each call has a serial of its own, so that no line made for another prefix is reused.
    const std::size_t outerTree = currentTree_;
    currentTree_ = ++treeSerial_;
    std::string linePrefix(prefix);
    std::vector<Frame> stack;

    auto open = [&](const XmlNode& elem) {
        // Only the root element writes no tags when it has no name: a nameless element
        // further down was read from a file, and leaving out its tags would drop it.
        const bool named = elem.Parent() != nullptr || !elem.Name().empty();
        if (elem.HasItems()) {
            if (named) {
                WriteStartTag(elem, linePrefix);
                Put(">\r\n");
            }
            const auto& children = elem.items_->items_;
            stack.push_back({&elem, children.data(), children.data() + children.size(), linePrefix.size()});
            linePrefix.append(indent_);
        } else if (named) {
            WriteStartTag(elem, linePrefix);
            if (elem.value_.Empty()) {
                Put("/>\r\n");
            } else {
                Put('>');
                Encode(elem.value_.View());
                Put(Tags(*elem.qname_).close);
            }
        }
        // Without a name and without children there is nothing to write at all.
    };

    open(top);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next != frame.end) {
            const XmlNode& child = **frame.next++;
            // The nodes lie far apart in memory for the few bytes written of each: ask for
            // the next sibling while this one is written.
            if (frame.next != frame.end)
                __builtin_prefetch(frame.next->get());
            if (child.IsElement())
                open(child); // may grow the stack; `frame` is not used after this
            else
                WriteLeaf(child, linePrefix);
            continue;
        }
        const XmlNode& elem = *frame.elem;
        linePrefix.resize(frame.prefixLength);
        stack.pop_back();
        if (!elem.Name().empty() || elem.Parent() != nullptr) {
            NameEntry& tags = Tags(*elem.qname_);
            if (tags.closeTree != currentTree_ || tags.closePrefix != linePrefix.size()) {
                tags.closeLine.assign(linePrefix).append(tags.close);
                tags.closeTree = currentTree_;
                tags.closePrefix = linePrefix.size();
            }
            Put(tags.closeLine);
        }
    }
    currentTree_ = outerTree;
}

void XmlWriter::WriteRawValue(std::string_view value) {
    // Prolog values are written as they are. One holding a double quote could only have
    // come in apostrophes, and in double quotes it would make the file unreadable.
    const bool apostrophes = value.find('"') != std::string_view::npos && value.find('\'') == std::string_view::npos;
    const char quote = apostrophes ? '\'' : '"';
    Put(quote);
    Put(value);
    Put(quote);
}

void XmlWriter::WriteRawAttributes(const XmlNode& node) {
    if (const XmlAttributes* props = node.PropertiesOrNull()) {
        for (const XmlAttribute* p = props->First(); p != nullptr; p = XmlAttributes::Next(*p)) {
            const std::string& attribute = Tags(*p->qname_).attribute;
            Put(std::string_view(attribute).substr(0, attribute.size() - 1)); // the quote is the value's
            WriteRawValue(p->value_.View());
        }
    }
}

void XmlWriter::WriteLeaf(const XmlNode& node, std::string_view prefix) {
    switch (node.Kind()) {
    case XmlNodeKind::Element:
        WriteElementTree(node, prefix);
        break;
    case XmlNodeKind::Text:
        if (!node.value_.Empty()) {
            Put(prefix);
            Encode(node.value_.View());
            Put(kLineBreak);
        }
        break;
    case XmlNodeKind::Comment:
        Put(prefix);
        Put("<!--");
        Put(node.value_.View());
        Put("-->\r\n");
        break;
    case XmlNodeKind::CData:
        Put(prefix);
        Put("<![CDATA[");
        Put(node.value_.View());
        Put("]]>\r\n");
        break;
    case XmlNodeKind::Declaration: {
        const auto& header = static_cast<const XmlDeclaration&>(node);
        Put(prefix);
        Put("<?xml version=");
        WriteRawValue(header.Version());
        if (!header.Encoding().empty()) {
            Put(" encoding=");
            WriteRawValue(header.Encoding());
        }
        if (header.StandAlone())
            Put(" standalone=\"yes\"");
        Put("?>\r\n");
        break;
    }
    case XmlNodeKind::DocType:
        Put("<!DOCTYPE ");
        Put(node.value_.View());
        Put(">\r\n");
        break;
    case XmlNodeKind::StyleSheet:
        Put(prefix);
        Put("<?xml-stylesheet");
        WriteRawAttributes(node);
        Put("?>\r\n");
        break;
    }
}

} // namespace contacts
