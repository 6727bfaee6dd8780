// The reader against a slow reference reader written here from the reading rules alone:
// one byte at a time, recursive, no name guesses, no text store, no shortcuts for the
// usual shapes. Both read the same seeded random documents, intact and damaged, and must
// agree on the tree or on the exact message.
#include "contacts/XmlDocument.h"
#include "contacts/XmlText.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

// A type of its own, so that an XmlError thrown from a call into the document cannot pass for a
// message of the reference reader.
struct Failure {
    std::string message;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Only ASCII letters, digits, "-" and "_" count, and only in attribute names. The colon is handled
// by ReadAttributes because it also moves the start of the name.
bool IsNameByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Element names are taken more loosely than attribute names: any byte except these belongs to the
// name, even "?" or "<".
bool EndsName(char c) {
    return IsBlank(c) || c == '/' || c == '>';
}

// "a:b:c" has the prefix "b" and the name "c"; ":c" no prefix.
void Split(std::string_view raw, std::string& nameSpace, std::string& name) {
    const std::size_t colon = raw.rfind(':');
    if (colon == std::string_view::npos) {
        nameSpace.clear();
        name = raw;
        return;
    }
    // Looks for a second colon to the left of the last one. For "a:b:c" colon is 3, before is 1
    // and start is 2, which gives "b" and "c". The check for 0 is needed because colon - 1 would
    // wrap around and make rfind search from the end again.
    const std::size_t before = colon == 0 ? std::string_view::npos : raw.rfind(':', colon - 1);
    const std::size_t start = (colon == 0 || before == std::string_view::npos) ? 0 : before + 1;
    nameSpace = raw.substr(start, colon - start);
    name = raw.substr(colon + 1);
}

// A recursive descent with pos_ as its only moving state: each method starts at pos_ and leaves it
// behind what it has read, or throws. Options and text decoding come from the target document, so
// the comparison is about structure and messages rather than about how entities are resolved.
class Reader {
public:
    // Only a view and a reference are kept, so the bytes and the document must outlive the reader.
    Reader(std::string_view data, contacts::XmlDocument& document) : data_(data), document_(document) {}

    // The document's bytes start with an element; the bytes after its end are not read.
    void ReadRoot() {
        contacts::XmlElement& root = document_.Root();
        ReadElement(root);
    }

private:
    [[noreturn]] static void Fail(std::string message) { throw Failure{std::move(message)}; }
    // The expected name is the local one without its prefix, while the found one is printed as it
    // stands in the input. At the end of the data found is empty, which gives the "</>" in the
    // messages.
    [[noreturn]] static void EndTag(std::string_view expected, std::string_view found) {
        Fail("Invalid XML Element: Erroneous end of tag, expecting </" + std::string(expected) + "> but </" +
             std::string(found) + "> found");
    }
    // Empty at the end of the data, so that a message can be built there without reading past it.
    std::string Byte() const { return pos_ < data_.size() ? std::string(1, data_[pos_]) : std::string(); }
    bool AtEnd() const { return pos_ >= data_.size(); }
    bool Trim() const { return document_.Options().Contains(contacts::XmlOption::TrimPrecedingTextWhitespace); }
    std::string Decode(std::string_view text) const { return document_.DecodeText(text); }

    // Steps over the literal one byte at a time, so on a mismatch pos_ is at the first wrong byte
    // and the message can quote it. "<![CDATA [" fails at the blank where "[" is expected.
    void Expect(std::string_view literal, std::string_view what, std::string_view endOfData) {
        for (char expected : literal) {
            if (AtEnd())
                Fail(std::string(endOfData));
            if (data_[pos_] != expected)
                Fail("Invalid " + std::string(what) + ": expected \"" + std::string(1, expected) + "\" but found \"" +
                     Byte() + "\"");
            ++pos_;
        }
    }

    // Stops in front of "/", ">" or "?" without consuming it, because ReadElement decides what
    // each of them means. The element name is needed for messages only.
    void ReadAttributes(contacts::XmlNode& elem, std::string_view elementName) {
        auto unexpected = [&] {
            Fail("Invalid XML Element: Unexpected character in property declaration (\"" + Byte() + "\" found)");
        };
        for (;;) {
            while (!AtEnd() && IsBlank(data_[pos_]))
                ++pos_;
            if (AtEnd())
                EndTag(elementName, {});
            if (data_[pos_] == '/' || data_[pos_] == '>' || data_[pos_] == '?')
                return;
            // Each colon turns what was read since the previous one into the prefix and starts the
            // name anew. "a:b:c" therefore ends with the prefix "b" and the name "c", the same
            // result Split gives for elements.
            std::string nameSpace;
            std::size_t start = pos_;
            for (;;) {
                if (AtEnd())
                    EndTag(elementName, {});
                const char c = data_[pos_];
                if (IsNameByte(c)) {
                    ++pos_;
                } else if (c == ':') {
                    nameSpace = data_.substr(start, pos_ - start);
                    start = ++pos_;
                } else if (IsBlank(c) || c == '=') {
                    break;
                } else {
                    unexpected();
                }
            }
            const std::string name(data_.substr(start, pos_ - start));
            while (!AtEnd() && IsBlank(data_[pos_]))
                ++pos_;
            if (AtEnd())
                EndTag(elementName, {});
            // Any other byte here means the name has no value. In "b c=\"1\"" the blank ends the
            // name "b" and the message quotes "c".
            if (data_[pos_] != '=')
                unexpected();
            ++pos_;
            while (!AtEnd() && IsBlank(data_[pos_]))
                ++pos_;
            if (AtEnd())
                EndTag(elementName, {});
            const char quote = data_[pos_];
            if (quote != '"' && quote != '\'')
                Fail("Invalid XML Element: Unexpected character in property declaration. Expecting \" or ' but \"" +
                     Byte() + "\"  found");
            // Moves past the opening quote before searching, otherwise it would find that one.
            // Only the same quote closes the value, so the other kind, "<" and ">" may stand
            // inside it.
            const std::size_t end = data_.find(quote, ++pos_);
            if (end == std::string_view::npos) {
                pos_ = data_.size();
                EndTag(elementName, {});
            }
            elem.Properties().Add(name, Decode(data_.substr(pos_, end - pos_)), nameSpace);
            // The loop then starts over, and as it skips blanks without requiring any, a="1"b="2"
            // is read as two attributes.
            pos_ = end + 1;
        }
    }

    // Reads the element that starts at pos_ into elem, its content included.
    void ReadElement(contacts::XmlNode& elem) {
        ++pos_; // "<"
        // At the end of the data this check is passed over, and a lone "<" is reported below as a
        // missing end tag with an empty name.
        if (!AtEnd() && IsBlank(data_[pos_]))
            Fail("Invalid XML Element: malformed tag found (no valid name)");
        const std::size_t nameStart = pos_;
        while (!AtEnd() && !EndsName(data_[pos_]))
            ++pos_;
        const std::string full(data_.substr(nameStart, pos_ - nameStart));
        std::string nameSpace;
        std::string name;
        // The name is split before the check for the end of the data because that message already
        // needs the local part.
        Split(full, nameSpace, name);
        if (AtEnd())
            EndTag(name, {});
        elem.SetElementName(name); // an empty name keeps the old one
        // Set even when empty, so a prefix left from an earlier read does not stay on the element.
        elem.SetNameSpace(nameSpace);
        for (;;) {
            if (AtEnd())
                EndTag(name, {});
            const char c = data_[pos_];
            if (c == '/') {
                ++pos_;
                if (AtEnd())
                    EndTag(name, {});
                // The ">" has to follow at once: "/ >" fails and the message quotes the blank.
                if (data_[pos_] != '>')
                    Fail("Invalid XML Element: Expected end of tag but \"" + Byte() + "\" found");
                ++pos_;
                return;
            }
            if (c == '>') {
                ++pos_;
                break;
            }
            // Reached only after ReadAttributes has stopped at a "?", since a "?" directly behind
            // the name still belongs to the name.
            if (c == '?')
                Fail("Invalid XML Element: Unexpected character in property declaration (\"?\" found)");
            ReadAttributes(elem, name);
        }
        ReadContent(elem, full, name);
    }

    // Everything up to and including the end tag. The children are collected aside: content
    // that turns out to be one text run is the element's value.
    void ReadContent(contacts::XmlNode& elem, const std::string& full, const std::string& name) {
        // The nodes are owned here until the end tag has been matched, so an element whose content
        // fails receives no children at all.
        std::vector<std::unique_ptr<contacts::XmlNode>> children;
        bool valueRead = false;
        for (;;) {
            // Remembers where the blanks began. They are skipped to see what follows, but they
            // belong to the text if a run comes next and trimming is off.
            const std::size_t runStart = pos_;
            while (!AtEnd() && IsBlank(data_[pos_]))
                ++pos_;
            if (AtEnd())
                EndTag(name, {});
            if (data_[pos_] != '<') {
                const std::size_t end = data_.find('<', pos_);
                if (end == std::string_view::npos) {
                    pos_ = data_.size();
                    EndTag(name, {});
                }
                const std::size_t start = Trim() ? pos_ : runStart;
                const std::string text = Decode(data_.substr(start, end - start));
                pos_ = end;
                // Text directly before an end tag, with no child ahead of it, is the whole content
                // and becomes the value. For "<n>a</n>" no text node is made, whereas in
                // "<n>a<i/></n>" the "a" is followed by other markup and becomes a child.
                if (children.empty() && end + 1 < data_.size() && data_[end + 1] == '/') {
                    elem.SetValue(text);
                    valueRead = true;
                } else {
                    auto node = std::make_unique<contacts::XmlTextNode>(&elem);
                    node->SetValue(text);
                    children.push_back(std::move(node));
                }
                continue;
            }
            if (pos_ + 1 < data_.size() && data_[pos_ + 1] == '/') {
                // Content of blanks alone is a value as well. It is taken from runStart even when
                // trimming is on, so "<m> </m>" keeps its blank in both modes. After a text run
                // pos_ equals runStart, so the value already set is not overwritten.
                if (children.empty() && !valueRead && pos_ > runStart)
                    elem.SetValue(Decode(data_.substr(runStart, pos_ - runStart)));
                pos_ += 2;
                const std::size_t gt = data_.find('>', pos_);
                if (gt == std::string_view::npos) {
                    pos_ = data_.size();
                    EndTag(name, {});
                }
                const std::string_view endName = data_.substr(pos_, gt - pos_);
                // Identical names pass at once. Otherwise prefix and local name are compared
                // separately by SameText, so "</NAME>" closes "<Name>", but "</q:name>" does not
                // close "<p:name>".
                if (endName != full) {
                    std::string endPrefix, endLocal, startPrefix, startLocal;
                    Split(endName, endPrefix, endLocal);
                    Split(full, startPrefix, startLocal);
                    if (!contacts::SameText(startPrefix, endPrefix) || !contacts::SameText(startLocal, endLocal))
                        EndTag(name, endName);
                }
                pos_ = gt + 1;
                if (children.size() == 1 && !valueRead && children[0]->Kind() == contacts::XmlNodeKind::Text) {
                    elem.SetValue(children[0]->Value());
                } else {
                    // The children move to the element in document order, and only now that its
                    // end tag is known to fit.
                    for (auto& child : children)
                        elem.Items().Add(std::move(child));
                }
                return;
            }
            const std::string_view rest = data_.substr(pos_);
            if (rest.substr(0, 4) == "<!--") {
                pos_ += 4;
                // The first "--" must be the one that ends the comment. In " a --- -->" it is
                // found at the first two dashes, the byte after them is "-" and not ">", and the
                // comment is refused. If that byte is missing, the data has ended too early.
                const std::size_t dashes = data_.find("--", pos_);
                if (dashes == std::string_view::npos || dashes + 2 >= data_.size()) {
                    pos_ = data_.size();
                    Fail("Invalid Comment: Unexpected end of data");
                }
                if (data_[dashes + 2] != '>')
                    Fail("Invalid Comment: \"--\" not allowed inside comments");
                auto node = std::make_unique<contacts::XmlComment>(&elem);
                // The content of a comment is taken as it stands, without decoding entities; the
                // same holds for CDATA below.
                node->SetValue(std::string(data_.substr(pos_, dashes - pos_)));
                children.push_back(std::move(node));
                pos_ = dashes + 3;
                continue;
            }
            // Blanks before the "[" are looked past only to recognise a misspelt opening, which
            // Expect then rejects. With no "[" at all the text falls through and is read as an
            // element whose name begins with "![CDATA".
            if (rest.substr(0, 8) == "<![CDATA") {
                std::size_t after = 8;
                while (after < rest.size() && IsBlank(rest[after]))
                    ++after;
                if (after < rest.size() && rest[after] == '[') {
                    Expect("<![CDATA[", "CDATA", "Invalid CDATA: Unexpected end of data");
                    // The first "]]>" ends the section. Of "x]]]>" the content is "x]", because
                    // the match starts at the second bracket.
                    const std::size_t end = data_.find("]]>", pos_);
                    if (end == std::string_view::npos) {
                        pos_ = data_.size();
                        Fail("Invalid CDATA: Unexpected end of data");
                    }
                    auto node = std::make_unique<contacts::XmlCData>(&elem);
                    node->SetValue(std::string(data_.substr(pos_, end - pos_)));
                    children.push_back(std::move(node));
                    pos_ = end + 3;
                    continue;
                }
            }
            // Everything else that starts with "<" is a child element. It is read to its own end
            // tag by recursion, so the depth of the input sets the depth of the calls.
            auto child = std::make_unique<contacts::XmlElement>(&elem);
            ReadElement(*child);
            children.push_back(std::move(child));
        }
    }

    std::string_view data_;
    contacts::XmlDocument& document_;
    // Index of the next unread byte. It may equal the size of the data, so it is checked before a
    // byte is read through it.
    std::size_t pos_ = 0;
};

} // namespace reference

namespace {

// The whole tree in one line, attributes and prefixes included.
std::string Describe(const contacts::XmlNode& node) {
    switch (node.Kind()) {
    case contacts::XmlNodeKind::Text:
        return "'" + node.Value() + "'";
    case contacts::XmlNodeKind::Comment:
        return "!" + node.Value();
    case contacts::XmlNodeKind::CData:
        return "#" + node.Value();
    default:
        break;
    }
    // Uses the full name, so a difference in the prefix alone also makes the comparison fail.
    std::string out = "<" + node.FullName();
    for (int i = 0; i < node.Properties().Count(); ++i)
        out += " " + node.Properties().Item(i)->FullName() + "=\"" + node.Properties().Item(i)->Value() + "\"";
    out += ">";
    if (!node.Value().empty())
        out += "=" + node.Value();
    // The opening bracket comes with the first child and the closing one with the last, so a node
    // without children prints neither.
    for (int i = 0; i < node.ChildCount(); ++i)
        out += (i > 0 ? "," : "[") + Describe(*node.ChildAt(i)) + (i + 1 == node.ChildCount() ? "]" : "");
    return out;
}

// "p:" leaves an empty local name, which must not replace the name a node already has, and "q:r:s"
// has one colon more than a prefix needs.
const char* const kNames[] = {"a", "ab", "name", "Name", "NAME", "x:name", "y:nam", "contact", "email", "p:", "q:r:s"};
const char* const kAttributes[] = {"n", "name", "x:name", "NAME", "a:b:c"};

std::string Pick(std::mt19937& random, const auto& list) {
    return list[random() % std::size(list)];
}

// Zero to four pieces, some of them broken references such as "&am". None contains "<", but two
// "-" can meet inside a comment and an apostrophe can end an attribute in single quotes early, so
// even an undamaged document may be one that both readers have to refuse.
std::string RandomText(std::mt19937& random) {
    static const char* const kPieces[] = {"Ann", " ",    "\r\n  ", "&amp;", "&lt;", "&#xE9;", "&#65;", "&am",
                                          "&#a", "\xE9", ">",      "'",     "x",    "@",      "-"};
    std::string text;
    const int pieces = static_cast<int>(random() % 5);
    for (int i = 0; i < pieces; ++i)
        text += Pick(random, kPieces);
    return text;
}

// An element with attributes and a content of text runs, comments, CDATA and children.
void Element(std::mt19937& random, int depth, std::string& out) {
    const std::string name = Pick(random, kNames);
    out += "<" + name;
    const int attributes = static_cast<int>(random() % 3);
    for (int i = 0; i < attributes; ++i) {
        const char quote = random() % 4 == 0 ? '\'' : '"';
        out += (random() % 2 ? " " : "\r\n\t") + Pick(random, kAttributes) + (random() % 3 ? "=" : " = ") + quote +
               RandomText(random) + quote;
    }
    if (random() % 5 == 0) {
        out += "/>";
        return;
    }
    out += ">";
    // At depth 0 there is one part, and it cannot be an element, which ends the recursion.
    const int parts = depth > 0 ? static_cast<int>(random() % 5) : 1;
    for (int i = 0; i < parts; ++i) {
        // Text has two chances in six, as has a child element. Neighbouring texts join into one
        // run, so the number of parts is not the number of nodes.
        switch (random() % 6) {
        case 0:
            out += "<!--" + RandomText(random) + "-->";
            break;
        case 1:
            out += "<![CDATA[" + RandomText(random) + "]]>";
            break;
        case 2:
        case 3:
            out += RandomText(random);
            break;
        default:
            if (depth > 0)
                Element(random, depth - 1, out);
        }
    }
    // The end tag in capitals now and then, which still closes the element.
    std::string end = name;
    // Only the letters a to z are changed, so the colon and the prefix structure of the name stay
    // as they were.
    if (random() % 8 == 0) {
        for (char& c : end)
            c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    out += "</" + end + ">";
}

// Damage of the kinds a truncated or hand-edited file shows.
void Damage(std::mt19937& random, std::string& bytes, std::size_t keep) {
    static const std::string kMarkup = "<>/=\"'&!-[]:? \r\nx";
    const int edits = 1 + static_cast<int>(random() % 3);
    // The size is checked before each edit because a cut may leave exactly the kept bytes, and the
    // modulo below would then divide by zero.
    for (int i = 0; i < edits && bytes.size() > keep; ++i) {
        // Positions start at keep, so the bytes in front of it survive every kind of edit.
        const std::size_t at = keep + random() % (bytes.size() - keep);
        switch (random() % 4) {
        case 0:
            bytes.erase(at, 1);
            break;
        case 1:
            bytes.insert(at, 1, kMarkup[random() % kMarkup.size()]);
            break;
        case 2:
            bytes.resize(at);
            break;
        default:
            bytes[at] = kMarkup[random() % kMarkup.size()];
        }
    }
}

// Even rounds use the document as built and odd rounds a damaged one. Each reader fills a document
// of its own with the same options, so the two results can differ only through the way the bytes
// were read.
TEST(ReferenceReader, AgreesOnTreesAndMessagesForIntactAndDamagedDocuments) {
    std::mt19937 random(2024);
    int agreedTrees = 0;
    int agreedErrors = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string bytes = "<r>";
        const int records = static_cast<int>(random() % 6);
        for (int i = 0; i < records; ++i) {
            bytes += random() % 2 ? "\r\n    " : "";
            Element(random, 3, bytes);
        }
        bytes += "\r\n</r>";
        if (round % 2 == 1)
            Damage(random, bytes, 3); // the root's start tag stays, so both read an element
        contacts::XmlOptions options = contacts::XmlOptions::Default();
        if (random() % 4 == 0)
            options.Include(contacts::XmlOption::TrimPrecedingTextWhitespace);

        contacts::XmlDocument expected;
        expected.SetOptions(options);
        // An empty string stands for a read without error, so one comparison covers both the
        // outcome and the wording.
        std::string expectedError;
        try {
            reference::Reader(bytes, expected).ReadRoot();
        } catch (const reference::Failure& failure) {
            expectedError = failure.message;
        }
        contacts::XmlDocument actual;
        actual.SetOptions(options);
        std::string actualError;
        try {
            actual.ReadDocument(bytes);
        } catch (const contacts::XmlError& error) {
            actualError = error.what();
        }
        // Checked before the trees: if one reader failed and the other did not, the tree of the
        // failed one would be incomplete and its difference would say nothing.
        ASSERT_EQ(actualError, expectedError) << "round " << round << ": " << bytes;
        if (expectedError.empty()) {
            ASSERT_EQ(Describe(actual.Root()), Describe(expected.Root())) << "round " << round << ": " << bytes;
            ++agreedTrees;
        } else {
            ++agreedErrors;
        }
    }
    // Both kinds of outcome were compared, not only one of them.
    EXPECT_GT(agreedTrees, 1000);
    // Guards the generator rather than the reader. If a change to Element or Damage made nearly
    // all documents valid, or nearly all invalid, the rounds would still agree but test far less.
    EXPECT_GT(agreedErrors, 500);
}

} // namespace
