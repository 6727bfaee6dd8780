// The reader and the writer of the document's bytes. Both walk the tree with an explicit
// stack instead of recursion, so nesting depth costs heap, never call stack.
#pragma once

#include "contacts/XmlDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace contacts {

struct EscapeTable;

class XmlReader {
public:
    // Reads a node of node's kind from data at pos; returns the position after it.
    static std::size_t ReadNode(XmlNode& node, std::string_view data, std::size_t pos);
    // Reads the prolog into document's prolog and the root element into its root.
    static void ReadDocument(XmlDocument& document, std::string_view data);

private:
    XmlReader(std::string_view data, const XmlDocument* document, NameTable& names);

    struct Frame {
        XmlNode* elem;
        std::string_view fullName;      // as read, for the end tag
        std::string_view name;          // without prefix, for the message
        bool valueRead;                 // the content's single text run went straight into the value
        std::size_t firstPending;       // where this element's finished children start in pending_
        const QualifiedName* lastChild; // the name of the element child read last, for the guess
    };
    // A file repeats the same sequence of names in every record: what followed a name in
    // its parent (or in an element's attribute list) last time is the guess for next time,
    // and a right guess is checked with one word compare instead of a scan and a look-up.
    struct Guess {
        const QualifiedName* context = nullptr;
        const QualifiedName* previous = nullptr;
        const QualifiedName* name = nullptr; // without prefix, one to eight bytes long
        std::uint64_t word = 0;              // its bytes, the rest zero
        std::uint64_t mask = 0;              // ones over its bytes
    };
    static Guess& GuessFor(Guess (&table)[32], const QualifiedName* context, const QualifiedName* previous) {
        const std::size_t slot =
            ((context != nullptr ? context->serial : 0) * 7u + (previous != nullptr ? previous->serial : 0)) % 32;
        return table[slot];
    }
    // The guessed name when the bytes at pos spell it; otherwise null.
    const QualifiedName* Guessed(const Guess& guess, const QualifiedName* context, const QualifiedName* previous,
                                 std::size_t pos, const bool (&ends)[256]) const;
    static void Remember(Guess& guess, const QualifiedName* context, const QualifiedName* previous,
                         const QualifiedName* name);
    enum class TagEnd { Closed, Open };

    void ReadElementTree(XmlNode& top);
    TagEnd ReadStartTag(XmlNode& elem, Frame& frame, const QualifiedName* context, const QualifiedName* previous);
    void ReadComment(XmlNode& node);
    void ReadCData(XmlNode& node);
    void ReadHeader(XmlDeclaration& node);
    void ReadDocType(XmlNode& node);
    void ReadSheet(XmlNode& node);
    void ReadText(XmlNode& node);

    enum class Owner { Element, Header, Sheet };
    struct RawProp {
        std::string_view nameSpace;
        std::string_view name;
        std::string_view value;
        const QualifiedName* interned = nullptr; // the name, when a guess found it
        bool plain = false;                      // the value surely holds no "&"
    };
    // Reads attributes up to a "/", ">" or "?", which stays unread.
    // element: the name of the element whose attributes these are, for the guesses.
    void ReadAttributes(std::vector<RawProp>& props, Owner owner, std::string_view elementName,
                        const QualifiedName* element = nullptr);
    void Expect(std::string_view literal, std::string_view what, std::string_view endOfData);
    [[noreturn]] void ThrowEndOfData(Owner owner, std::string_view elementName) const;
    // Sets out to text with its references resolved.
    void Decode(NodeText& out, std::string_view text);
    // The same for a text in which a scan found no "&" unless amp says so.
    void Decode(NodeText& out, std::string_view text, bool amp) {
        if (amp)
            Decode(out, text);
        else
            Keep(out, text);
    }
    // Sets out to text as it is: a view into the document's store, or a copy of its own
    // for a node read on its own (which may outlive the store's contents).
    void Keep(NodeText& out, std::string_view text) {
        if (text.empty())
            out.Clear();
        else if (store_ != nullptr)
            out.Refer(store_->Keep(text), text.size());
        else
            out.Assign(std::string(text));
    }
    bool AtEnd() const { return pos_ >= data_.size(); }
    void ReadPrologItems(XmlDocument& document);
    void AttachPending(XmlNode& elem, const Frame& frame);
    void SetProperties(XmlNode& node, bool decode);
    const QualifiedName* Intern(std::string_view nameSpace, std::string_view name);

    std::string_view data_;
    std::size_t pos_ = 0;
    const XmlDocument* document_;
    XmlOptions options_;
    std::vector<RawProp> props_; // reused for every tag
    NameTable* names_;
    XmlDocument* owner_ = nullptr; // of the nodes read
    contacts::TextStore* store_ = nullptr;
    std::string decoded_; // reused for every text that holds a reference
    // The few names of a file, looked up without hashing.
    const QualifiedName* recentNames_[32] = {};
    Guess childGuesses_[32];
    Guess attributeGuesses_[32];
    // Finished children of the open elements, innermost last. An element gets its children
    // in one go at its end tag, into a list of exactly the right size.
    std::vector<std::unique_ptr<XmlNode>> pending_;
};

// Writes nodes through a buffer that is handed to the sink in large pieces.
class XmlWriter {
public:
    // document gives the options and the indentation; none writes with the defaults.
    XmlWriter(ByteSink& sink, const XmlDocument* document);
    void WriteNode(const XmlNode& node, std::string_view prefix);
    // Hands over what is buffered; call it once at the end.
    void Flush();

private:
    void Reserve(std::size_t n) {
        if (static_cast<std::size_t>(end_ - cursor_) < n)
            Drain(n);
    }
    void Drain(std::size_t n);
    void Put(std::string_view text) {
        const std::size_t n = text.size();
        if (n <= 64 && static_cast<std::size_t>(end_ - cursor_) >= 64) {
            // Most pieces are a few dozen bytes long: copy them as overlapping words of their
            // size class, without a call into the C library.
            const char* from = text.data();
            if (n >= 32) {
                std::memcpy(cursor_, from, 32);
                std::memcpy(cursor_ + n - 32, from + n - 32, 32);
            } else if (n >= 16) {
                std::memcpy(cursor_, from, 16);
                std::memcpy(cursor_ + n - 16, from + n - 16, 16);
            } else if (n >= 8) {
                std::memcpy(cursor_, from, 8);
                std::memcpy(cursor_ + n - 8, from + n - 8, 8);
            } else if (n >= 4) {
                std::memcpy(cursor_, from, 4);
                std::memcpy(cursor_ + n - 4, from + n - 4, 4);
            } else {
                for (std::size_t i = 0; i < n; ++i)
                    cursor_[i] = from[i];
            }
            cursor_ += n;
            return;
        }
        PutLong(text);
    }
    void PutLong(std::string_view text);
    void Put(char c) {
        Reserve(1);
        *cursor_++ = c;
    }
    void Encode(std::string_view text);
    [[gnu::noinline]] void EncodeEscaped(std::string_view text);
    void WriteElementTree(const XmlNode& top, std::string_view prefix);
    void WriteLeaf(const XmlNode& node, std::string_view prefix);
    // The line prefix, "<", the name and the attributes.
    void WriteStartTag(const XmlNode& elem, const std::string& linePrefix);
    struct NameEntry {
        const QualifiedName* name = nullptr;
        std::string open;      // "<" and the escaped full name
        std::string close;     // "</", the escaped full name, ">" and the line break
        std::string attribute; // a blank, the full name as it is, "=" and a double quote
        // The line prefix and `open` in one piece, for the tree written under currentTree_
        // and the prefix of that length: a name stands at the same depth in every record.
        std::string line;
        std::size_t lineTree = 0;
        std::size_t linePrefix = 0;
        // The same for the line prefix and `close`, where an element with children ends.
        std::string closeLine;
        std::size_t closeTree = 0;
        std::size_t closePrefix = 0;
    };
    NameEntry& Tags(const QualifiedName& name) {
        // Names are shared, so their escaped tags are found by the name's serial.
        NameEntry& entry = names_[name.serial % std::size(names_)];
        return entry.name == &name ? entry : MakeTags(entry, name);
    }
    NameEntry& MakeTags(NameEntry& entry, const QualifiedName& name);
    void WriteRawAttributes(const XmlNode& node);
    void WriteRawValue(std::string_view value);

    ByteSink& sink_;
    const XmlDocument* document_;
    XmlOptions options_;
    std::string indent_;
    const contacts::EscapeTable* table_; // none: texts are written as they are
    std::vector<char> buffer_;
    char* cursor_;
    char* end_;
    NameEntry names_[64];
    std::size_t treeSerial_ = 0;  // counts the calls of WriteElementTree
    std::size_t currentTree_ = 0; // the serial of the call under way
};

} // namespace contacts
