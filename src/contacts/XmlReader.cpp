#include "contacts/NameTable.h"
#include "contacts/XmlIo.h"
#include "contacts/XmlText.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace contacts {
#endif

using contacts::IsBlank;

namespace {

[[noreturn]] void Fail(std::string message) {
    throw XmlError(message);
}

std::string Byte(std::string_view data, std::size_t pos) {
    return pos < data.size() ? std::string(1, data[pos]) : std::string();
}

[[noreturn]] void FailEndTag(std::string_view expected, std::string_view found) {
    std::string m = "Invalid XML Element: Erroneous end of tag, expecting </";
    m.append(expected).append("> but </").append(found).append("> found");
    Fail(std::move(m));
}

// The bytes that end an element's name in its start tag.
constexpr struct NameEnds {
    bool table[256]{};
    constexpr NameEnds() {
        for (char c : {' ', '\t', '\r', '\n', '/', '>'})
            table[static_cast<unsigned char>(c)] = true;
    }
    constexpr bool operator[](unsigned char c) const { return table[c]; }
} kEndsName;

// The bytes that may follow an attribute's name.
constexpr struct AttributeNameEnds {
    bool table[256]{};
    constexpr AttributeNameEnds() {
        for (char c : {' ', '\t', '\r', '\n', '='})
            table[static_cast<unsigned char>(c)] = true;
    }
} kEndsAttributeName;

// The first stop byte at or after from (data.size() when there is none), and whether an "&"
// stands before it: the text up to there then needs no decoding, and is not scanned again.
std::size_t FindByte(std::string_view data, std::size_t from, char stop, bool& amp) {
    const char* p = data.data();
    const std::size_t size = data.size();
    amp = false;
#if defined(__SSE2__)
    const __m128i stops = _mm_set1_epi8(stop);
    const __m128i amps = _mm_set1_epi8('&');
    for (; from + 16 <= size; from += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
        const auto at = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, stops)));
        const auto ampersands = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, amps)));
        if (at != 0) {
            const unsigned first = static_cast<unsigned>(__builtin_ctz(at));
            amp = amp || (ampersands & ((1u << first) - 1)) != 0;
            return from + first;
        }
        amp = amp || ampersands != 0;
    }
#endif
    for (; from < size; ++from) {
        if (p[from] == stop)
            return from;
        amp = amp || p[from] == '&';
    }
    return size;
}

// The first byte at or after from that is no blank (data.size() when there is none). The
// line break and indentation before each child tag are a dozen blanks, sixteen bytes at a
// time where the processor has the instructions for it.
std::size_t SkipBlanks(std::string_view data, std::size_t from) {
    const char* p = data.data();
    const std::size_t size = data.size();
#if defined(__SSE2__)
    for (; from + 16 <= size; from += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
        const __m128i blank =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))),
                         _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
        const auto other = static_cast<unsigned>(_mm_movemask_epi8(blank)) ^ 0xFFFFu;
        if (other != 0)
            return from + static_cast<std::size_t>(__builtin_ctz(other));
    }
#endif
    while (from < size && IsBlank(p[from]))
        ++from;
    return from;
}

// Names are short: comparing them a word at a time beats a call into the C library.
bool SameBytes(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size())
        return false;
    const char* p = a.data();
    const char* q = b.data();
    auto same = [&](std::size_t at, auto word) {
        decltype(word) x;
        decltype(word) y;
        std::memcpy(&x, p + at, sizeof x);
        std::memcpy(&y, q + at, sizeof y);
        return x == y;
    };
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            if (!same(i, std::uint64_t{}))
                return false;
        }
        return same(n - 8, std::uint64_t{});
    }
    if (n >= 4)
        return same(0, std::uint32_t{}) && same(n - 4, std::uint32_t{});
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] != q[i])
            return false;
    }
    return true;
}

bool IsNameByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// A ":" makes what stands before it the prefix, and the name starts again after it.
void SplitName(std::string_view raw, std::string_view& nameSpace, std::string_view& name) {
    std::size_t colon = raw.rfind(':');
    if (colon == std::string_view::npos) {
        nameSpace = {};
        name = raw;
        return;
    }
    std::size_t before = raw.rfind(':', colon == 0 ? std::string_view::npos : colon - 1);
    std::size_t start = (colon == 0 || before == std::string_view::npos) ? 0 : before + 1;
    nameSpace = raw.substr(start, colon - start);
    name = raw.substr(colon + 1);
}

bool IsPrologSkip(unsigned char c) {
    switch (c) {
    case 0x00:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case 0x20:
    case 0xBB:
    case 0xBF:
    case 0xEF:
    case 0xFE:
    case 0xFF:
        return true;
    default:
        return false;
    }
}

constexpr std::string_view kHeaderOpening = "<?xml ";
constexpr std::string_view kSheetOpening = "<?xml-stylesheet";
constexpr std::string_view kCommentOpening = "<!--";
constexpr std::string_view kDocTypeOpening = "<!DOCTYPE";
constexpr std::string_view kCDataOpening = "<![CDATA[";
// The declaration and the document type report a cut-off with the comment's message.
constexpr std::string_view kCommentEnd = "Invalid Comment: Unexpected end of data";
constexpr std::string_view kSheetEnd = "Invalid Stylesheet: Unexpected end of data";

bool IsPrefixOf(std::string_view collected, std::string_view opening) {
    return collected.size() <= opening.size() && opening.substr(0, collected.size()) == collected;
}

} // namespace

XmlReader::XmlReader(std::string_view data, const XmlDocument* document, NameTable& names)
    : data_(data), document_(document), options_(document != nullptr ? document->Options() : XmlOptions::Default()),
      names_(&names) {}

const QualifiedName* XmlReader::Intern(std::string_view nameSpace, std::string_view name) {
    if (name.empty() && nameSpace.empty())
        return NameTable::Empty();
    // A file uses a handful of names over and over: remember each in a slot chosen by its
    // length and its first and last bytes, and compare just that one.
    const std::size_t slot =
        (name.size() * 31 +
         (name.empty() ? 0 : static_cast<unsigned char>(name.front()) + static_cast<unsigned char>(name.back()) * 7) +
         nameSpace.size()) %
        std::size(recentNames_);
    const QualifiedName* recent = recentNames_[slot];
    if (recent != nullptr && SameBytes(recent->name, name) && SameBytes(recent->nameSpace, nameSpace))
        return recent;
    const QualifiedName* interned = names_->Intern(nameSpace, name);
    recentNames_[slot] = interned;
    return interned;
}

const QualifiedName* XmlReader::Guessed(const Guess& guess, const QualifiedName* context, const QualifiedName* previous,
                                        std::size_t pos, const bool (&ends)[256]) const {
    if (guess.name == nullptr || guess.context != context || guess.previous != previous || pos + 8 > data_.size())
        return nullptr;
    std::uint64_t word;
    std::memcpy(&word, data_.data() + pos, 8);
    if (((word ^ guess.word) & guess.mask) != 0)
        return nullptr;
    const std::size_t end = pos + guess.name->name.size();
    if (end >= data_.size() || !ends[static_cast<unsigned char>(data_[end])])
        return nullptr;
    return guess.name;
}

void XmlReader::Remember(Guess& guess, const QualifiedName* context, const QualifiedName* previous,
                         const QualifiedName* name) {
    const std::size_t size = name->name.size();
    if (!name->nameSpace.empty() || size == 0 || size > 8)
        return;
    guess.context = context;
    guess.previous = previous;
    guess.name = name;
    guess.word = 0;
    std::memcpy(&guess.word, name->name.data(), size);
    guess.mask = 0;
    std::memset(&guess.mask, 0xFF, size);
}

void XmlReader::SetProperties(XmlNode& node, bool decode) {
    if (props_.empty())
        return;
    XmlAttributes& list = node.Properties();
    XmlAttribute** link = &list.first_;
    while (*link != nullptr)
        link = &(*link)->next_;
    for (const RawProp& raw : props_) {
        auto* prop = new XmlAttribute(raw.interned != nullptr ? raw.interned : Intern(raw.nameSpace, raw.name), {});
        if (decode)
            Decode(prop->value_, raw.value, !raw.plain);
        else
            Keep(prop->value_, raw.value);
        *link = prop;
        link = &prop->next_;
    }
}

void XmlReader::Decode(NodeText& out, std::string_view text) {
    if (text.empty() || std::memchr(text.data(), '&', text.size()) == nullptr) { // most texts hold no reference
        Keep(out, text);
    } else {
        decoded_.clear();
        contacts::DecodeAppend(decoded_, text, options_);
        Keep(out, decoded_);
    }
}

std::size_t XmlReader::ReadNode(XmlNode& node, std::string_view data, std::size_t pos) {
    XmlReader reader(data, node.Document(), node.Names());
    reader.owner_ = node.Owner();
    reader.pos_ = pos;
    switch (node.Kind()) {
    case XmlNodeKind::Element:
        reader.ReadElementTree(node);
        break;
    case XmlNodeKind::Text:
        reader.ReadText(node);
        break;
    case XmlNodeKind::Comment:
        reader.ReadComment(node);
        break;
    case XmlNodeKind::CData:
        reader.ReadCData(node);
        break;
    case XmlNodeKind::Declaration:
        reader.ReadHeader(static_cast<XmlDeclaration&>(node));
        break;
    case XmlNodeKind::DocType:
        reader.ReadDocType(node);
        break;
    case XmlNodeKind::StyleSheet:
        reader.ReadSheet(node);
        break;
    }
    return reader.pos_;
}

void XmlReader::ReadDocument(XmlDocument& document, std::string_view data) {
    XmlReader reader(data, &document, document.Names());
    reader.owner_ = &document;
    reader.store_ = &document.texts_;
    reader.ReadPrologItems(document);
}

void XmlReader::ReadPrologItems(XmlDocument& document) {
    XmlProlog& prolog = document.Prolog();
    for (;;) {
        while (!AtEnd() && IsPrologSkip(static_cast<unsigned char>(data_[pos_])))
            ++pos_;
        if (AtEnd())
            return; // no root element
        if (data_[pos_] != '<')
            Fail("Invalid Document: Unexpected text in file prolog");
        if (pos_ + 1 >= data_.size() || (data_[pos_ + 1] != '!' && data_[pos_ + 1] != '?')) {
            ReadElementTree(document.Root());
            return;
        }
        // Collect bytes until they spell one of the openings. Anything that can no longer
        // become one is refused: loading it as an empty document would let the next save
        // wipe the user's contacts.
        std::string collected;
        std::size_t scan = pos_;
        for (;;) {
            if (scan >= data_.size())
                Fail("Invalid Document: Unrecognised item in file prolog");
            char c = data_[scan++];
            if (collected == "<![CDATA" && IsBlank(c))
                continue;
            collected.push_back(c);
            if (collected == kHeaderOpening) {
                auto node = std::make_unique<XmlDeclaration>();
                node->up_ = XmlNode::Tagged(&document); // for its names: prolog items are escaped by nobody
                ReadHeader(*node);
                prolog.Add(std::move(node));
                break;
            }
            if (collected == kSheetOpening) {
                auto node = std::make_unique<XmlStyleSheet>();
                node->up_ = XmlNode::Tagged(&document); // for its names: prolog items are escaped by nobody
                ReadSheet(*node);
                prolog.Add(std::move(node));
                break;
            }
            if (collected == kCommentOpening) {
                auto node = std::make_unique<XmlComment>(nullptr);
                node->up_ = XmlNode::Tagged(&document); // for its names: prolog items are escaped by nobody
                ReadComment(*node);
                prolog.Add(std::move(node));
                break;
            }
            if (collected == kDocTypeOpening) {
                auto node = std::make_unique<XmlDocType>();
                node->up_ = XmlNode::Tagged(&document); // for its names: prolog items are escaped by nobody
                ReadDocType(*node);
                prolog.Add(std::move(node));
                break;
            }
            if (collected == kCDataOpening) {
                ReadElementTree(document.Root());
                return;
            }
            if (!IsPrefixOf(collected, kHeaderOpening) && !IsPrefixOf(collected, kSheetOpening) &&
                !IsPrefixOf(collected, kCommentOpening) && !IsPrefixOf(collected, kDocTypeOpening) &&
                !IsPrefixOf(collected, kCDataOpening))
                Fail("Invalid Document: Unrecognised item in file prolog");
        }
    }
}

void XmlReader::ThrowEndOfData(Owner owner, std::string_view elementName) const {
    if (owner == Owner::Element)
        FailEndTag(elementName, {});
    Fail(std::string(owner == Owner::Sheet ? kSheetEnd : kCommentEnd));
}

void XmlReader::Expect(std::string_view literal, std::string_view what, std::string_view endOfData) {
    for (char expected : literal) {
        if (AtEnd())
            Fail(std::string(endOfData));
        if (data_[pos_] != expected) {
            Fail("Invalid " + std::string(what) + ": expected \"" + std::string(1, expected) + "\" but found \"" +
                 Byte(data_, pos_) + "\"");
        }
        ++pos_;
    }
}

void XmlReader::ReadAttributes(std::vector<RawProp>& props, Owner owner, std::string_view elementName,
                               const QualifiedName* element) {
    auto unexpected = [this]() {
        Fail("Invalid XML Element: Unexpected character in property declaration (\"" + Byte(data_, pos_) + "\" found)");
    };
    const QualifiedName* previous = nullptr;
    for (;;) {
        while (!AtEnd() && IsBlank(data_[pos_]))
            ++pos_;
        if (AtEnd())
            ThrowEndOfData(owner, elementName);
        char c = data_[pos_];
        if (c == '/' || c == '>' || c == '?')
            return;

        // Filled where it stays: a record built aside and copied in is read back in wider
        // pieces than it was written, which stalls the processor on every attribute.
        RawProp& prop = props.emplace_back();
        Guess* guess = nullptr;
        if (owner == Owner::Element) {
            guess = &GuessFor(attributeGuesses_, element, previous);
            prop.interned = Guessed(*guess, element, previous, pos_, kEndsAttributeName.table);
        }
        if (prop.interned != nullptr) {
            prop.name = data_.substr(pos_, prop.interned->name.size());
            pos_ += prop.name.size();
        } else {
            std::size_t nameStart = pos_;
            for (;;) {
                if (AtEnd())
                    ThrowEndOfData(owner, elementName);
                c = data_[pos_];
                if (IsNameByte(c)) {
                    ++pos_;
                } else if (c == ':') {
                    prop.nameSpace = data_.substr(nameStart, pos_ - nameStart);
                    nameStart = ++pos_;
                } else if (IsBlank(c) || c == '=') {
                    break;
                } else {
                    unexpected();
                }
            }
            prop.name = data_.substr(nameStart, pos_ - nameStart);
            if (guess != nullptr) {
                prop.interned = Intern(prop.nameSpace, prop.name);
                Remember(*guess, element, previous, prop.interned);
            }
        }
        previous = prop.interned;
        while (!AtEnd() && IsBlank(data_[pos_]))
            ++pos_;
        if (AtEnd())
            ThrowEndOfData(owner, elementName);
        if (data_[pos_] != '=')
            unexpected();
        ++pos_;
        while (!AtEnd() && IsBlank(data_[pos_]))
            ++pos_;
        if (AtEnd())
            ThrowEndOfData(owner, elementName);
        char quote = data_[pos_];
        if (quote != '"' && quote != '\'') {
            Fail("Invalid XML Element: Unexpected character in property declaration. Expecting \" or ' but \"" +
                 Byte(data_, pos_) + "\"  found");
        }
        ++pos_;
        bool amp = false;
        const std::size_t end = FindByte(data_, pos_, quote, amp);
        if (end == data_.size()) {
            pos_ = data_.size();
            ThrowEndOfData(owner, elementName);
        }
        prop.value = data_.substr(pos_, end - pos_);
        prop.plain = !amp;
        pos_ = end + 1;
    }
}

XmlReader::TagEnd XmlReader::ReadStartTag(XmlNode& elem, Frame& frame, const QualifiedName* context,
                                          const QualifiedName* previous) {
    if (AtEnd() || data_[pos_] != '<')
        Fail("Invalid XML Element: Expected beginning of tag but \"" + Byte(data_, pos_) + "\" found");
    const std::size_t nameStart = ++pos_;
    Guess& guess = GuessFor(childGuesses_, context, previous);
    const QualifiedName* qname = Guessed(guess, context, previous, nameStart, kEndsName.table);
    // The names are kept as positions, and views made of them only where they are stored:
    // a view built aside and copied is read back in wider pieces than it was written, which
    // stalls the processor on every element.
    std::size_t fullSize;
    std::size_t localStart = 0; // of the name without its prefix, within the full name
    if (qname != nullptr) {
        fullSize = qname->name.size();
        pos_ += fullSize;
    } else {
        if (!AtEnd() && IsBlank(data_[pos_]))
            Fail("Invalid XML Element: malformed tag found (no valid name)");
        bool colon = false;
        while (!AtEnd() && !kEndsName[static_cast<unsigned char>(data_[pos_])]) {
            colon |= data_[pos_] == ':';
            ++pos_;
        }
        fullSize = pos_ - nameStart;
        std::string_view nameSpace;
        std::string_view name = data_.substr(nameStart, fullSize);
        if (colon) {
            std::string_view local;
            SplitName(name, nameSpace, local);
            localStart = static_cast<std::size_t>(local.data() - name.data());
            name = local;
        }
        if (AtEnd())
            FailEndTag(name, {});
        // The element takes its name as SetElementName gives it: an empty one leaves the old name.
        qname = Intern(nameSpace, name.empty() ? std::string_view(elem.Name()) : name);
        if (!name.empty())
            Remember(guess, context, previous, qname);
    }
    const char* nameData = data_.data() + nameStart;
    // The messages below take the name from here, not from the frame: read back from the
    // frame as a whole right after it was stored in halves, it would stall the processor.
    const std::string_view localName(nameData + localStart, fullSize - localStart);
    frame.elem = &elem;
    frame.fullName = std::string_view(nameData, fullSize);
    frame.name = localName;
    frame.valueRead = false;
    frame.lastChild = nullptr;
    elem.qname_ = qname;
    elem.value_.Clear();

    props_.clear();
    TagEnd result = TagEnd::Open;
    for (;;) {
        if (AtEnd())
            FailEndTag(localName, {});
        char c = data_[pos_];
        if (c == '/') {
            result = TagEnd::Closed;
            ++pos_;
            if (AtEnd())
                FailEndTag(localName, {});
            if (data_[pos_] != '>')
                Fail("Invalid XML Element: Expected end of tag but \"" + Byte(data_, pos_) + "\" found");
            ++pos_;
            break;
        }
        if (c == '>') {
            ++pos_;
            break;
        }
        if (c == '?') // ends an attribute list, but an element has no use for it
            Fail("Invalid XML Element: Unexpected character in property declaration (\"?\" found)");
        ReadAttributes(props_, Owner::Element, localName, qname);
    }
    SetProperties(elem, true);
    return result;
}

void XmlReader::AttachPending(XmlNode& elem, const Frame& frame) {
    const std::size_t count = pending_.size() - frame.firstPending;
    if (count == 0)
        return;
    if (count == 1 && !frame.valueRead && pending_.back()->Kind() == XmlNodeKind::Text) {
        // The content was one run of text after all: it is the element's value.
        elem.value_.Swap(pending_.back()->value_);
        pending_.pop_back();
        return;
    }
    if (!elem.items_) // its document is known here, no need to look it up through the ancestors
        elem.items_ = std::make_unique<XmlNodeList>(&elem, owner_);
    auto& items = elem.items_->items_;
    items.reserve(items.size() + count);
    for (std::size_t i = frame.firstPending; i < pending_.size(); ++i)
        items.push_back(std::move(pending_[i]));
    pending_.resize(frame.firstPending);
}

void XmlReader::ReadElementTree(XmlNode& top) {
    std::vector<Frame> stack;
    Frame frame{};
    if (ReadStartTag(top, frame, nullptr, nullptr) == TagEnd::Closed)
        return;
    frame.firstPending = pending_.size();
    stack.push_back(frame);

    while (!stack.empty()) {
        Frame& current = stack.back();
        XmlNode& elem = *current.elem;
        const bool hasChildren = pending_.size() > current.firstPending;
        const std::size_t runStart = pos_;
        pos_ = SkipBlanks(data_, pos_);
        if (AtEnd())
            FailEndTag(current.name, {});

        if (data_[pos_] != '<') {
            // A text run: from right after the previous markup up to the next "<".
            bool amp = false;
            const std::size_t end = FindByte(data_, pos_, '<', amp);
            if (end == data_.size()) {
                pos_ = data_.size();
                FailEndTag(current.name, {});
            }
            // The blanks before pos_ hold no "&", so the scan's answer covers the whole run.
            const std::size_t start = options_.Contains(XmlOption::TrimPrecedingTextWhitespace) ? pos_ : runStart;
            std::string_view run = data_.substr(start, end - start);
            pos_ = end;
            if (!hasChildren && end + 1 < data_.size() && data_[end + 1] == '/') {
                // The usual "<name>text</name>": the run would become the value anyway, so
                // skip the detour through a child node.
                Decode(elem.value_, run, amp);
                current.valueRead = true;
            } else {
                auto text = std::make_unique<XmlTextNode>(&elem);
                Decode(text->value_, run, amp);
                pending_.push_back(std::move(text));
            }
            continue;
        }

        if (pos_ + 1 < data_.size() && data_[pos_ + 1] == '/') {
            if (!hasChildren && !current.valueRead && pos_ > runStart) {
                // Content of blanks only is the value.
                Decode(elem.value_, data_.substr(runStart, pos_ - runStart));
            }
            pos_ += 2;
            const std::size_t nameEnd = pos_ + current.fullName.size();
            if (nameEnd < data_.size() && data_[nameEnd] == '>' &&
                SameBytes(data_.substr(pos_, current.fullName.size()), current.fullName)) {
                // The end tag spells the start tag's name exactly: nothing to search or fold.
                pos_ = nameEnd + 1;
                AttachPending(elem, current);
                stack.pop_back();
                continue;
            }
            const std::size_t gt = data_.find('>', pos_);
            if (gt == std::string_view::npos) {
                pos_ = data_.size();
                FailEndTag(current.name, {});
            }
            std::string_view endName = data_.substr(pos_, gt - pos_);
            if (!SameBytes(endName, current.fullName)) {
                // Full names ("prefix:name" or the name alone) compared without regard to case.
                std::string_view endPrefix;
                std::string_view endLocal;
                SplitName(endName, endPrefix, endLocal);
                std::string_view startPrefix;
                std::string_view startLocal;
                SplitName(current.fullName, startPrefix, startLocal);
                if (!contacts::SameText(startPrefix, endPrefix) || !contacts::SameText(startLocal, endLocal))
                    FailEndTag(current.name, endName);
            }
            pos_ = gt + 1;
            AttachPending(elem, current);
            stack.pop_back();
            continue;
        }

        std::string_view rest = data_.substr(pos_);
        const bool bang = rest.size() > 1 && rest[1] == '!';
        if (bang && rest.substr(0, 4) == kCommentOpening) {
            auto node = std::make_unique<XmlComment>(&elem);
            ReadComment(*node);
            pending_.push_back(std::move(node));
            continue;
        }
        if (bang && rest.substr(0, 8) == "<![CDATA") {
            std::size_t after = 8;
            while (after < rest.size() && IsBlank(rest[after]))
                ++after;
            if (after < rest.size() && rest[after] == '[') {
                auto node = std::make_unique<XmlCData>(&elem);
                ReadCData(*node);
                pending_.push_back(std::move(node));
                continue;
            }
        }
        auto child = std::make_unique<XmlElement>(&elem);
        XmlNode& added = *child;
        pending_.push_back(std::move(child));
        // The child's frame is read in place on the stack (see ReadAttributes for why) and
        // dropped again when the tag closes itself. `current` may dangle from here on.
        const std::size_t parent = stack.size() - 1;
        const QualifiedName* previous = current.lastChild;
        Frame& childFrame = stack.emplace_back();
        const TagEnd tagEnd = ReadStartTag(added, childFrame, elem.qname_, previous);
        stack[parent].lastChild = added.qname_;
        if (tagEnd == TagEnd::Closed) {
            stack.pop_back();
            continue;
        }
        childFrame.firstPending = pending_.size();
        // "<name>text</name>", the usual shape, read here where it follows its start tag:
        // the test at the loop's top then nearly always meets markup, and each of the two
        // tests is easy to predict where alone they alternated.
        if (pos_ < data_.size() && !IsBlank(data_[pos_]) && data_[pos_] != '<') {
            bool amp = false;
            const std::size_t end = FindByte(data_, pos_, '<', amp);
            if (end + 1 < data_.size() && data_[end + 1] == '/') {
                Decode(added.value_, data_.substr(pos_, end - pos_), amp);
                childFrame.valueRead = true;
                pos_ = end;
            }
        }
    }
}

void XmlReader::ReadText(XmlNode& node) {
    std::size_t end = data_.find('<', pos_);
    if (end == std::string_view::npos)
        end = data_.size();
    Decode(node.value_, data_.substr(pos_, end - pos_));
    pos_ = end;
}

void XmlReader::ReadComment(XmlNode& node) {
    Expect(kCommentOpening, "Comment", kCommentEnd);
    const std::size_t start = pos_;
    const std::size_t dashes = data_.find("--", pos_);
    if (dashes == std::string_view::npos || dashes + 2 >= data_.size()) {
        pos_ = data_.size();
        Fail("Invalid Comment: Unexpected end of data");
    }
    if (data_[dashes + 2] != '>')
        Fail("Invalid Comment: \"--\" not allowed inside comments");
    Keep(node.value_, data_.substr(start, dashes - start));
    pos_ = dashes + 3;
}

void XmlReader::ReadCData(XmlNode& node) {
    Expect(kCDataOpening, "CDATA", "Invalid CDATA: Unexpected end of data");
    const std::size_t end = data_.find("]]>", pos_);
    if (end == std::string_view::npos) {
        pos_ = data_.size();
        Fail("Invalid CDATA: Unexpected end of data");
    }
    Keep(node.value_, data_.substr(pos_, end - pos_));
    pos_ = end + 3;
}

void XmlReader::ReadHeader(XmlDeclaration& node) {
    Expect("<?xml", "Header", kCommentEnd);
    props_.clear();
    ReadAttributes(props_, Owner::Header, {});
    Expect("?>", "Header", kCommentEnd);
    node.SetVersion({});
    node.SetEncoding({});
    node.SetStandAlone(false);
    for (const RawProp& prop : props_) {
        if (contacts::SameText(prop.name, "version"))
            node.SetVersion(prop.value);
        else if (contacts::SameText(prop.name, "encoding"))
            node.SetEncoding(prop.value);
        else if (contacts::SameText(prop.name, "standalone"))
            node.SetStandAlone(prop.value == "yes");
    }
}

void XmlReader::ReadDocType(XmlNode& node) {
    Expect(kDocTypeOpening, "Header", kCommentEnd);
    const std::size_t start = pos_;
    bool inBrackets = false;
    for (;; ++pos_) {
        if (AtEnd())
            Fail("Invalid Comment: Unexpected end of data");
        char c = data_[pos_];
        if (inBrackets) {
            if (c == ']')
                inBrackets = false;
        } else if (c == '[') {
            inBrackets = true;
        } else if (c == '>') {
            break;
        }
    }
    std::string_view text = data_.substr(start, pos_ - start);
    ++pos_;
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20)
        text.remove_suffix(1);
    Keep(node.value_, text);
}

void XmlReader::ReadSheet(XmlNode& node) {
    Expect(kSheetOpening, "Stylesheet", kSheetEnd);
    props_.clear();
    ReadAttributes(props_, Owner::Sheet, {});
    Expect("?>", "Stylesheet", kSheetEnd);
    node.Properties().Clear();
    SetProperties(node, false);
}

} // namespace contacts
