/*
 * Parses XML text into a tree of elements by recursive descent. A Parser moves a single cursor,
 * pos_, forward through the text: Document skips what surrounds the root, and Element reads one
 * element with its attributes and calls itself for nested ones. CharData decodes entities for both
 * attribute values and text. Errors go through Fail, which throws with the cursor's offset, so no
 * partial tree is returned. Attribute and Child are the lookups used on the finished tree.
 */
#include "UiXml.h"

namespace uigen {

// An absent attribute and an empty one both read as an empty string.
std::string XmlElement::Attribute(std::string_view name) const {
    for (const auto& [key, value] : Attributes)
        if (key == name)
            return value;
    return {};
}

// Finds the first direct child of that name and does not search deeper. The tree keeps ownership
// of the result.
const XmlElement* XmlElement::Child(std::string_view name) const {
    for (const auto& child : Children)
        if (child->Name == name)
            return child.get();
    return nullptr;
}

namespace {

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::unique_ptr<XmlElement> Document() {
        SkipMisc();
        if (!At("<"))
            Fail("no root element");
        auto root = Element();
        SkipMisc();
        if (pos_ != text_.size())
            Fail("content after the root element");
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw XmlError(what + " at offset " + std::to_string(pos_));
    }

    // Works at the end of the text too: substr then yields an empty view, which matches no markup.
    // This relies on pos_ never passing text_.size().
    bool At(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }

    void SkipBlanks() {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' || text_[pos_] == '\n'))
            ++pos_;
    }

    void SkipPast(std::string_view end) {
        // On failure pos_ has not moved, so the reported offset is where the unclosed construct
        // begins.
        const std::size_t at = text_.find(end, pos_);
        if (at == std::string_view::npos)
            Fail("missing \"" + std::string(end) + "\"");
        pos_ = at + end.size();
    }

    // Blanks, comments, the declaration and processing instructions between markup.
    void SkipMisc() {
        for (;;) {
            SkipBlanks();
            // The order matters: a comment also starts with "<!", and the last rule would end it
            // at the first '>' inside it.
            if (At("<?"))
                SkipPast("?>");
            else if (At("<!--"))
                SkipPast("-->");
            else if (At("<!"))
                SkipPast(">");
            else
                return;
        }
    }

    std::string Name() {
        const std::size_t start = pos_;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>' || c == '=')
                break;
            ++pos_;
        }
        // An empty name is an error, which also stops Element's attribute loop from standing still
        // on a stray '/' or '='.
        if (pos_ == start)
            Fail("name expected");
        return std::string(text_.substr(start, pos_ - start));
    }

    // Spreads the code over one to four bytes, six bits in each byte after the first. For example,
    // 0xE9 gives C3 A9 and 0x20AC gives E2 82 AC. The caller has already limited the code to
    // 0x10FFFF, which fits in four bytes.
    static void AppendUtf8(std::string& out, unsigned long code) {
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    // Character data up to the next '<' or the quote that ends an attribute value.
    std::string CharData(char stop) {
        std::string out;
        // Stops before the stop character without consuming it, or at the end of the text; the
        // callers tell the two apart.
        while (pos_ < text_.size() && text_[pos_] != stop) {
            if (text_[pos_] != '&') {
                out.push_back(text_[pos_++]);
                continue;
            }
            const std::size_t semi = text_.find(';', pos_);
            if (semi == std::string_view::npos)
                Fail("unterminated entity");
            const std::string_view entity = text_.substr(pos_ + 1, semi - pos_ - 1);
            if (entity == "amp")
                out.push_back('&');
            else if (entity == "lt")
                out.push_back('<');
            else if (entity == "gt")
                out.push_back('>');
            else if (entity == "quot")
                out.push_back('"');
            else if (entity == "apos")
                out.push_back('\'');
            else if (entity.size() > 1 && entity[0] == '#') {
                // "&#x41;" and "&#65;" both give code 65, the letter A: the first is read in base
                // 16 after two characters, the second in base 10 after one.
                const bool hex = entity[1] == 'x';
                const std::string digits(entity.substr(hex ? 2 : 1));
                std::size_t used = 0;
                unsigned long code = 0;
                try {
                    code = std::stoul(digits, &used, hex ? 16 : 10);
                } catch (const std::exception&) {
                    used = 0;
                }
                // stoul stops quietly at the first bad character, so used must cover all digits:
                // "65z" uses 2 of 3 and fails. The test for empty digits catches "&#x;", where
                // used and the size are both 0.
                if (digits.empty() || used != digits.size() || code > 0x10FFFF)
                    Fail("bad character reference");
                AppendUtf8(out, code);
            } else {
                Fail("unknown entity &" + std::string(entity) + ";");
            }
            pos_ = semi + 1;
        }
        return out;
    }

    std::unique_ptr<XmlElement> Element() {
        // The caller has already seen the '<', so it is stepped over unchecked.
        ++pos_; // '<'
        auto element = std::make_unique<XmlElement>();
        element->Name = Name();
        for (;;) {
            SkipBlanks();
            // A self-closing element returns here, with no text and no children.
            if (At("/>")) {
                pos_ += 2;
                return element;
            }
            if (At(">")) {
                ++pos_;
                break;
            }
            std::string key = Name();
            SkipBlanks();
            if (!At("="))
                Fail("'=' expected");
            ++pos_;
            SkipBlanks();
            if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\''))
                Fail("quoted value expected");
            // The value ends at the same kind of quote that opened it, so the other kind may
            // appear inside.
            const char quote = text_[pos_++];
            std::string value = CharData(quote);
            if (pos_ >= text_.size())
                Fail("unterminated attribute value");
            ++pos_;
            element->Attributes.emplace_back(std::move(key), std::move(value));
        }
        for (;;) {
            if (pos_ >= text_.size())
                Fail("unterminated element <" + element->Name + ">");
            // The closing tag, comments, CDATA and instructions are tested before the plain '<',
            // which they all share; otherwise they would be read as child elements.
            if (At("</")) {
                pos_ += 2;
                if (Name() != element->Name)
                    Fail("mismatched end tag for <" + element->Name + ">");
                SkipBlanks();
                if (!At(">"))
                    Fail("'>' expected");
                ++pos_;
                return element;
            }
            if (At("<!--")) {
                SkipPast("-->");
            } else if (At("<![CDATA[")) {
                // Skips the nine characters of the opening mark. The content is appended as it
                // stands, so an & in it is not decoded.
                pos_ += 9;
                const std::size_t end = text_.find("]]>", pos_);
                if (end == std::string_view::npos)
                    Fail("unterminated CDATA section");
                element->Text.append(text_.substr(pos_, end - pos_));
                pos_ = end + 3;
            } else if (At("<?")) {
                SkipPast("?>");
            } else if (At("<")) {
                element->Children.push_back(Element());
            } else {
                // Text gathers all character data between the tags, including blanks around child
                // elements, in one string.
                element->Text += CharData('<');
            }
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

// The result is never null, as failures throw. The parser only views the text, which must stay
// valid during the call.
std::unique_ptr<XmlElement> ParseXml(std::string_view text) {
    return Parser(text).Document();
}

} // namespace uigen
