#include "contacts/XmlIo.h"
#include "contacts/XmlText.h"

#include <array>
#include <cstring>
#include <typeinfo>
#include <vector>

namespace {

constexpr std::size_t kBufferSize = 1 << 16;
// The longest form of one byte is six bytes ("&quot;", "&#xE9;"), so texts are encoded in
// slices that surely fit a drained buffer.
constexpr std::size_t kSlice = kBufferSize / 8;
constexpr std::string_view kLineBreak = "\r\n";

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
constexpr EscapeTable kEntitiesOnly{false};
constexpr EscapeTable kEntitiesAndReferences{true};

// How many leading bytes of text surely need no escaping, eight at a time: a word is
// plain when no byte of it is one of the five markup characters or, with references,
// has its high bit set. The byte loop after it finds the exact end.
std::size_t PlainPrefix(std::string_view text, bool references) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    auto hasByte = [](std::uint64_t word, char c) {
        const std::uint64_t v = word ^ (kOnes * static_cast<unsigned char>(c));
        return ((v - kOnes) & ~v & kHighs) != 0;
    };
    std::size_t pos = 0;
    for (; pos + 8 <= text.size(); pos += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + pos, 8);
        if ((references && (word & kHighs) != 0) || hasByte(word, '"') || hasByte(word, '&') || hasByte(word, '\'') ||
            hasByte(word, '<') || hasByte(word, '>'))
            break;
    }
    return pos;
}

} // namespace

TJvSimpleXMLWriter::TJvSimpleXMLWriter(TByteSink& sink, const TJvSimpleXML* document)
    : sink_(sink), document_(document),
      options_(document != nullptr ? document->Options() : TJvSimpleXMLOptions::Default()),
      indent_(document != nullptr ? document->IndentString() : std::string("  ")),
      derived_(document != nullptr && typeid(*document) != typeid(TJvSimpleXML)), buffer_(kBufferSize) {
    if (!options_.Contains(sxoAutoIndent))
        indent_.clear();
    cursor_ = buffer_.data();
    end_ = cursor_ + buffer_.size();
}

void TJvSimpleXMLWriter::Drain(std::size_t n) {
    Flush();
    if (n > buffer_.size()) {
        buffer_.resize(n);
        cursor_ = buffer_.data();
        end_ = cursor_ + buffer_.size();
    }
}

void TJvSimpleXMLWriter::Flush() {
    const std::size_t used = static_cast<std::size_t>(cursor_ - buffer_.data());
    cursor_ = buffer_.data();
    if (used > 0)
        sink_.Write(buffer_.data(), used);
}

void TJvSimpleXMLWriter::PutLong(std::string_view text) {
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

void TJvSimpleXMLWriter::Encode(std::string_view text) {
    if (derived_) {
        Put(document_->EncodeText(text));
        return;
    }
    const EscapeTable* table = options_.Contains(sxoAutoEncodeValue)    ? &kEntitiesAndReferences
                               : options_.Contains(sxoAutoEncodeEntity) ? &kEntitiesOnly
                                                                        : nullptr;
    if (table == nullptr) {
        Put(text);
        return;
    }
    // Most texts need no escaping at all: find the first byte that does, copy what precedes it.
    std::size_t plain = PlainPrefix(text, table == &kEntitiesAndReferences);
    while (plain < text.size() && table->kind[static_cast<unsigned char>(text[plain])] == 0)
        ++plain;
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

void TJvSimpleXMLWriter::WriteNode(const TJvSimpleXMLElem& node, std::string_view prefix) {
    if (node.Kind() == TJvSimpleXMLElemKind::Classic)
        WriteElementTree(node, prefix);
    else
        WriteLeaf(node, prefix);
}

const TJvSimpleXMLWriter::NameEntry& TJvSimpleXMLWriter::Tags(const TJvQName& name) {
    // Names are shared, so their escaped tags are looked up by address.
    NameEntry& entry = names_[(reinterpret_cast<std::uintptr_t>(&name) >> 4) % std::size(names_)];
    if (entry.name == &name)
        return entry;
    entry.name = &name;
    std::string full = name.nameSpace.empty() ? name.name : name.nameSpace + ":" + name.name;
    std::string encoded = derived_ ? document_->EncodeText(full) : std::string();
    if (!derived_)
        jvxml::EncodeAppend(encoded, full, options_);
    // "<!" and "<?" open prolog items, "<!--" and "<![CDATA[" comments and CDATA sections,
    // "</" an end tag and "< " nothing at all: an element whose name would begin so could
    // not be read back. An empty prefix before the name (a bare ":") reads as no prefix, so
    // the same name comes back and the file stays readable.
    if (encoded.empty() || encoded.front() == '!' || encoded.front() == '?')
        encoded.insert(encoded.begin(), ':');
    entry.open = "<" + encoded;
    entry.close = "</" + encoded + ">\r\n";
    return entry;
}

void TJvSimpleXMLWriter::WriteStartTag(const TJvSimpleXMLElem& elem) {
    Put(Tags(*elem.qname_).open);
    if (const TJvSimpleXMLProps* props = elem.PropertiesOrNull()) {
        for (const TJvSimpleXMLProp* p = props->First(); p != nullptr; p = TJvSimpleXMLProps::Next(*p)) {
            PutAttributeName(*p);
            Put("=\"");
            Encode(p->Value());
            Put('"');
        }
    }
}

void TJvSimpleXMLWriter::WriteElementTree(const TJvSimpleXMLElem& top, std::string_view prefix) {
    struct Frame {
        const TJvSimpleXMLElem* elem;
        std::size_t next;
        std::size_t prefixLength; // of the element's own prefix
    };
    std::string linePrefix(prefix);
    std::vector<Frame> stack;

    auto open = [&](const TJvSimpleXMLElem& elem) {
        // Only the root element writes no tags when it has no name: a nameless element
        // further down was read from a file, and leaving out its tags would drop it.
        const bool named = !elem.Name().empty() || elem.Parent() != nullptr;
        if (elem.HasItems()) {
            if (named) {
                Put(linePrefix);
                WriteStartTag(elem);
                Put(">\r\n");
            }
            stack.push_back({&elem, 0, linePrefix.size()});
            linePrefix.append(indent_);
        } else if (named) {
            Put(linePrefix);
            WriteStartTag(elem);
            if (elem.Value().empty()) {
                Put("/>\r\n");
            } else {
                Put('>');
                Encode(elem.Value());
                Put(Tags(*elem.qname_).close);
            }
        }
        // Without a name and without children there is nothing to write at all.
    };

    open(top);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const auto& children = frame.elem->items_->items_;
        if (frame.next < children.size()) {
            const TJvSimpleXMLElem& child = *children[frame.next++];
            if (child.Kind() == TJvSimpleXMLElemKind::Classic)
                open(child); // may grow the stack; `frame` is not used after this
            else
                WriteLeaf(child, linePrefix);
            continue;
        }
        const TJvSimpleXMLElem& elem = *frame.elem;
        linePrefix.resize(frame.prefixLength);
        stack.pop_back();
        if (!elem.Name().empty() || elem.Parent() != nullptr) {
            Put(linePrefix);
            Put(Tags(*elem.qname_).close);
        }
    }
}

// A blank, then the attribute's name with its prefix; attribute names are never escaped.
void TJvSimpleXMLWriter::PutAttributeName(const TJvSimpleXMLProp& prop) {
    Put(' ');
    if (!prop.NameSpace().empty()) {
        Put(prop.NameSpace());
        Put(':');
    }
    Put(prop.Name());
}

void TJvSimpleXMLWriter::WriteRawValue(std::string_view value) {
    // Prolog values are written as they are. One holding a double quote could only have
    // come in apostrophes, and in double quotes it would make the file unreadable.
    const bool apostrophes = value.find('"') != std::string_view::npos && value.find('\'') == std::string_view::npos;
    const char quote = apostrophes ? '\'' : '"';
    Put(quote);
    Put(value);
    Put(quote);
}

void TJvSimpleXMLWriter::WriteRawAttributes(const TJvSimpleXMLElem& node) {
    if (const TJvSimpleXMLProps* props = node.PropertiesOrNull()) {
        for (const TJvSimpleXMLProp* p = props->First(); p != nullptr; p = TJvSimpleXMLProps::Next(*p)) {
            PutAttributeName(*p);
            Put('=');
            WriteRawValue(p->Value());
        }
    }
}

void TJvSimpleXMLWriter::WriteLeaf(const TJvSimpleXMLElem& node, std::string_view prefix) {
    switch (node.Kind()) {
    case TJvSimpleXMLElemKind::Classic:
        WriteElementTree(node, prefix);
        break;
    case TJvSimpleXMLElemKind::Text:
        if (!node.Value().empty()) {
            Put(prefix);
            Encode(node.Value());
            Put(kLineBreak);
        }
        break;
    case TJvSimpleXMLElemKind::Comment:
        Put(prefix);
        Put("<!--");
        Put(node.Value());
        Put("-->\r\n");
        break;
    case TJvSimpleXMLElemKind::CData:
        Put(prefix);
        Put("<![CDATA[");
        Put(node.Value());
        Put("]]>\r\n");
        break;
    case TJvSimpleXMLElemKind::Header: {
        const auto& header = static_cast<const TJvSimpleXMLElemHeader&>(node);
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
    case TJvSimpleXMLElemKind::DocType:
        Put("<!DOCTYPE ");
        Put(node.Value());
        Put(">\r\n");
        break;
    case TJvSimpleXMLElemKind::Sheet:
        Put(prefix);
        Put("<?xml-stylesheet");
        WriteRawAttributes(node);
        Put("?>\r\n");
        break;
    }
}
