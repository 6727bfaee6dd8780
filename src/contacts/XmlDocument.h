// The contacts document: one XML tree held as 8-bit byte strings, read from and
// written to the exact bytes of CONTACTS.XML. No character-set conversion happens here.
#pragma once

#include "contacts/NodePool.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace contacts {

// Raised by the reader for a malformed file; what() is the message, byte for byte.
class XmlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised when a file cannot be opened, created or written.
class FileStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// "Cannot open file "%s". %s"
class FileOpenError : public FileStreamError {
public:
    using FileStreamError::FileStreamError;
};
// "Cannot create file "%s". %s"
class FileCreateError : public FileStreamError {
public:
    using FileStreamError::FileStreamError;
};
// Any later failure while the file is written (short write, flush, rename).
class FileWriteError : public FileStreamError {
public:
    using FileStreamError::FileStreamError;
};

// Where the writer puts its bytes: memory for the preview and tests, a file for the save.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void Write(const char* data, std::size_t size) = 0;
};

class StringSink : public ByteSink {
public:
    explicit StringSink(std::string& out) : out_(out) {}
    void Write(const char* data, std::size_t size) override { out_.append(data, size); }

private:
    std::string& out_;
};

enum class XmlOption : std::uint8_t {
    AutoCreate,
    AutoIndent,
    AutoEncodeValue,
    AutoEncodeEntity,
    DoNotSaveProlog,
    TrimPrecedingTextWhitespace,
};

// A set of XmlOption.
class XmlOptions {
public:
    constexpr XmlOptions() = default;
    constexpr XmlOptions(std::initializer_list<XmlOption> members) {
        for (auto m : members)
            bits_ |= Bit(m);
    }
    static constexpr XmlOptions Default() {
        return {XmlOption::AutoIndent, XmlOption::AutoEncodeValue, XmlOption::AutoEncodeEntity};
    }

    constexpr bool Contains(XmlOption m) const { return (bits_ & Bit(m)) != 0; }
    constexpr void Include(XmlOption m) { bits_ |= Bit(m); }
    constexpr void Exclude(XmlOption m) { bits_ &= static_cast<std::uint8_t>(~Bit(m)); }
    constexpr bool operator==(const XmlOptions&) const = default;

private:
    static constexpr std::uint8_t Bit(XmlOption m) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(m)); }
    std::uint8_t bits_ = 0;
};

class XmlDocument;
class XmlNode;
class XmlElement;
class XmlDeclaration;
class XmlNodeList;
class XmlAttributes;
class XmlProlog;

// The node kinds; the reader and the writer dispatch on them.
enum class XmlNodeKind : std::uint8_t { Element, Text, Comment, CData, Declaration, DocType, StyleSheet };

// Names are held once per document and shared by every node and attribute that carries
// them: a file of contacts repeats a handful of names hundreds of thousands of times.
class NameTable;
struct QualifiedName {
    std::string name;
    std::string nameSpace;
    // Its place in its table, in order of first use: the writer keeps the escaped tags of
    // each name in a slot chosen by it, so the few names of a file never share a slot.
    std::uint32_t serial = 0;
};

// The text of a node or an attribute. As read from a file it points into its document's
// text store, so that a file of a million values costs no allocation per value; once
// changed, or once asked for as a std::string, it is a string of its own.
class NodeText {
public:
    NodeText() = default;
    NodeText(const NodeText&) = delete;
    NodeText& operator=(const NodeText&) = delete;
    ~NodeText() { Release(); }

    std::string_view View() const {
        return owned_ ? std::string_view(*ref_.string) : std::string_view(ref_.data, size_);
    }
    bool Empty() const { return owned_ ? ref_.string->empty() : size_ == 0; }
    // The text as a string of its own, made on the first call; valid until the text changes.
    // The first call changes the representation, so a document is not for concurrent readers.
    const std::string& String() const;
    void Assign(std::string text);
    // Refers to bytes that outlive this text: its document keeps them until it is read again.
    void Refer(const char* data, std::size_t size) {
        if (owned_ || size > UINT32_MAX) {
            ReferSlow(data, size);
            return;
        }
        ref_.data = data;
        size_ = static_cast<std::uint32_t>(size);
    }
    void Clear() noexcept {
        Release();
        ref_.data = nullptr;
        size_ = 0;
    }
    void Swap(NodeText& other) noexcept;

private:
    void ReferSlow(const char* data, std::size_t size);
    void Release() noexcept {
        if (owned_)
            Free();
    }
    void Free() noexcept;
    union Ref {
        const char* data;
        std::string* string;
    };
    mutable Ref ref_{nullptr};
    mutable std::uint32_t size_ = 0;
    mutable bool owned_ = false;
};

// One attribute: name, namespace prefix and unescaped value.
class XmlAttribute {
public:
    XmlAttribute(const XmlAttribute&) = delete;
    XmlAttribute& operator=(const XmlAttribute&) = delete;
    static void* operator new(std::size_t size) { return contacts::Allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { contacts::Release(block, size); }

    const std::string& Name() const { return qname_->name; }
    const std::string& NameSpace() const { return qname_->nameSpace; }
    const std::string& Value() const { return value_.String(); }
    void SetValue(std::string value) { value_.Assign(std::move(value)); }
    // "prefix:name", or the name alone.
    std::string FullName() const;

private:
    friend class XmlAttributes;
    friend class XmlReader;
    friend class XmlWriter;
    XmlAttribute(const QualifiedName* qname, std::string_view value) : qname_(qname) {
        if (!value.empty())
            value_.Assign(std::string(value));
    }

    const QualifiedName* qname_;
    NodeText value_;
    XmlAttribute* next_ = nullptr; // the list is a chain: most nodes carry one attribute or none
};

// The attributes of one node, in insertion order; names need not be unique. Every node
// is its own attribute list (a private base), so a node without attributes pays for one
// pointer and nothing more.
class XmlAttributes {
public:
    XmlAttributes(const XmlAttributes&) = delete;
    XmlAttributes& operator=(const XmlAttributes&) = delete;

    int Count() const;
    // Nothing for an index outside 0..Count()-1.
    XmlAttribute* Item(int index) const;
    // Case-insensitive by the code page's rules, last match wins; with XmlOption::AutoCreate a
    // miss appends an empty attribute of that name.
    XmlAttribute* ItemNamed(std::string_view name);
    // The same look-up, which never adds anything, whatever the options.
    const XmlAttribute* ItemNamed(std::string_view name) const;
    XmlAttribute& Add(std::string_view name, std::string_view value, std::string_view nameSpace = {});
    void Clear();

    // Walking the chain: First(), then Next() of each.
    const XmlAttribute* First() const { return first_; }
    static const XmlAttribute* Next(const XmlAttribute& prop) { return prop.next_; }

protected:
    XmlAttributes() = default;
    ~XmlAttributes() { Clear(); }

private:
    friend class XmlReader;
    XmlNode& Owner();
    XmlAttribute* first_ = nullptr;
};

// The children of one element, in insertion order; names need not be unique.
class XmlNodeList {
public:
    XmlNodeList(XmlNode* owner, XmlDocument* document) : owner_(owner), document_(document) {}
    XmlNodeList(const XmlNodeList&) = delete;
    XmlNodeList& operator=(const XmlNodeList&) = delete;
    static void* operator new(std::size_t size) { return contacts::Allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { contacts::Release(block, size); }
    ~XmlNodeList();

    int Count() const { return static_cast<int>(items_.size()); }
    XmlNode* Item(int index) const {
        return index >= 0 && index < Count() ? items_[static_cast<std::size_t>(index)].get() : nullptr;
    }
    // Case-insensitive by the code page's rules, last match wins; with XmlOption::AutoCreate a
    // miss appends a new element of that name.
    XmlNode* ItemNamed(std::string_view name);
    // The same look-up, which never adds anything, whatever the options.
    const XmlNode* ItemNamed(std::string_view name) const;
    XmlElement& Add(std::string_view name);
    XmlElement& Add(std::string_view name, std::string_view value);
    // Appends a node created for this list's owner (its parent must be the owner).
    XmlNode& Add(std::unique_ptr<XmlNode> node);
    // Frees every child and their subtrees without recursion, so depth costs no stack.
    void Clear();

private:
    friend class XmlNode;
    friend class XmlReader;
    friend class XmlWriter;
    XmlNode* owner_;
    XmlDocument* document_; // the owner's; its children find their document through here
    std::vector<std::unique_ptr<XmlNode>, contacts::Allocator<std::unique_ptr<XmlNode>>> items_;
};

// A node of the tree. Elements, text runs, comments and CDATA sections live under an
// element; the XML declaration, document type and stylesheet live in the prolog.
class XmlNode : private XmlAttributes {
public:
    explicit XmlNode(XmlNode* parent);
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;
    virtual ~XmlNode();
    static void* operator new(std::size_t size) { return contacts::Allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { contacts::Release(block, size); }

    virtual XmlNodeKind Kind() const = 0;

    const std::string& Name() const { return qname_->name; }
    const std::string& NameSpace() const { return qname_->nameSpace; }
    void SetNameSpace(std::string_view nameSpace);
    // "prefix:name", or the name alone.
    std::string FullName() const;
    const std::string& Value() const { return value_.String(); }
    void SetValue(std::string value) { value_.Assign(std::move(value)); }
    XmlNode* Parent() const {
        return (up_ & kDocumentBit) != 0 ? nullptr : reinterpret_cast<XmlNode*>(up_ & ~kElementBit);
    }
    // The document whose options escape this node's texts: the root element's and that of
    // every node under it; none for prolog items.
    XmlDocument* Document() const;

    // Frees children and attributes; name, prefix, value and place in the parent stay.
    void ClearElement();
    // An empty name, or one equal to the current name, changes nothing.
    void SetElementName(std::string_view name);
    int ChildCount() const { return items_ ? items_->Count() : 0; }
    XmlNode* ChildAt(int index) const { return items_ ? items_->Item(index) : nullptr; }
    // With XmlOption::AutoCreate a miss appends a child of that name and returns it.
    XmlNode* FindChild(std::string_view name);
    // A pure look-up: never adds a child, whatever the options. Readers of the document
    // (the duplicate search) hold it const and so can never grow it by looking.
    const XmlNode* FindChild(std::string_view name) const;
    XmlElement& AddChild(std::string_view name);
    XmlElement& AddChildWithValue(std::string_view name, std::string_view value);
    XmlAttribute& AddAttribute(std::string_view name, std::string_view value);
    XmlNodeList& Items();
    XmlAttributes& Properties();
    const XmlAttributes& Properties() const { return *this; }
    bool HasItems() const { return items_ && items_->Count() > 0; }
    bool HasProperties() const { return First() != nullptr; }
    // The attribute list when there is an attribute; otherwise null.
    const XmlAttributes* PropertiesOrNull() const { return HasProperties() ? this : nullptr; }

    // Parses this node from data at pos by the rules of its kind and returns the position
    // after it; XmlError for malformed bytes.
    std::size_t ReadNode(std::string_view data, std::size_t pos = 0);
    // Writes this node and everything under it behind the indentation prefix.
    void WriteNode(ByteSink& sink, std::string_view prefix = {}) const;

protected:
    // For the root element, which takes its document from the document itself.
    XmlNode(XmlNode* parent, XmlDocument* document);
    // Called by the element class's constructors only.
    void MarkElement() { up_ |= kElementBit; }

private:
    friend class XmlNodeList;
    friend class XmlAttributes;
    friend class XmlReader;
    friend class XmlWriter;
    NameTable& Names() const;
    // The document whose name table holds this node's names; null for a node made on its own.
    XmlDocument* Owner() const;
    static std::uintptr_t Tagged(XmlDocument* document) {
        return reinterpret_cast<std::uintptr_t>(document) | kDocumentBit;
    }
    // Whether this is a XmlElement, known without a virtual call: the writer
    // asks it of every node.
    bool IsElement() const { return (up_ & kElementBit) != 0; }

    const QualifiedName* qname_;
    NodeText value_;
    // The parent element; for the root element and the prolog items a document made, that
    // document with kDocumentBit set; 0 for a node made on its own. kElementBit marks an
    // element, whatever up_ points to (both are aligned, so the two low bits are free).
    static constexpr std::uintptr_t kDocumentBit = 1;
    static constexpr std::uintptr_t kElementBit = 2;
    std::uintptr_t up_;
    std::unique_ptr<XmlNodeList> items_;
};

// An element: name, prefix, attributes, children, text value.
class XmlElement : public XmlNode {
public:
    explicit XmlElement(XmlNode* parent) : XmlNode(parent) { MarkElement(); }
    XmlNodeKind Kind() const override { return XmlNodeKind::Element; }

private:
    friend class XmlDocument;
    XmlElement(XmlNode* parent, XmlDocument* document) : XmlNode(parent, document) { MarkElement(); }
};

// A run of character data among other children of an element.
class XmlTextNode : public XmlNode {
public:
    using XmlNode::XmlNode;
    XmlNodeKind Kind() const override { return XmlNodeKind::Text; }
};

// "<!--text-->"; its text is never escaped.
class XmlComment : public XmlNode {
public:
    using XmlNode::XmlNode;
    XmlNodeKind Kind() const override { return XmlNodeKind::Comment; }
};

// "<![CDATA[text]]>"; its text is never escaped.
class XmlCData : public XmlNode {
public:
    using XmlNode::XmlNode;
    XmlNodeKind Kind() const override { return XmlNodeKind::CData; }
};

// The XML declaration, kept as its three fields only.
class XmlDeclaration : public XmlNode {
public:
    explicit XmlDeclaration(XmlNode* parent = nullptr) : XmlNode(parent) {}
    XmlNodeKind Kind() const override { return XmlNodeKind::Declaration; }

    const std::string& Version() const { return version_; }
    void SetVersion(std::string_view version) { version_ = version; }
    const std::string& Encoding() const { return encoding_; }
    void SetEncoding(std::string_view encoding) { encoding_ = encoding; }
    bool StandAlone() const { return standAlone_; }
    void SetStandAlone(bool standAlone) { standAlone_ = standAlone; }

private:
    std::string version_ = "1.0";
    std::string encoding_ = "iso-8859-1";
    bool standAlone_ = false;
};

// "<!DOCTYPE text>"; the value holds the trimmed text.
class XmlDocType : public XmlNode {
public:
    explicit XmlDocType(XmlNode* parent = nullptr) : XmlNode(parent) {}
    XmlNodeKind Kind() const override { return XmlNodeKind::DocType; }
};

// "<?xml-stylesheet ...?>" with its attributes, values unescaped.
class XmlStyleSheet : public XmlNode {
public:
    explicit XmlStyleSheet(XmlNode* parent = nullptr) : XmlNode(parent) {}
    XmlNodeKind Kind() const override { return XmlNodeKind::StyleSheet; }
};

// The items before the root element, in document order.
class XmlProlog {
public:
    XmlProlog() = default;
    XmlProlog(const XmlProlog&) = delete;
    XmlProlog& operator=(const XmlProlog&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    XmlNode* Item(int index) const;
    XmlNode& Add(std::unique_ptr<XmlNode> item);
    void Clear() { items_.clear(); }
    // The first XML declaration; a default one is inserted first when there is none.
    XmlDeclaration& EnsureHeader();

private:
    std::vector<std::unique_ptr<XmlNode>> items_;
};

// The document: root element, prolog, options, and the file it was loaded from.
class XmlDocument {
public:
    XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;
    ~XmlDocument();

    XmlElement& Root() { return *root_; }
    const XmlElement& Root() const { return *root_; }
    XmlProlog& Prolog() { return prolog_; }
    const XmlProlog& Prolog() const { return prolog_; }
    void ClearProlog() { prolog_.Clear(); }

    const std::filesystem::path& FileName() const { return fileName_; }
    // Stores the path and loads the file, every time, also for the same path.
    void LoadFile(const std::filesystem::path& fileName);
    // FileOpenError when the file cannot be read; the tree is then unchanged.
    void ReadDocumentFile(const std::filesystem::path& fileName);
    // Clears root and prolog, then reads; XmlError for a malformed document.
    void ReadDocument(std::string_view bytes);
    void WriteDocument(ByteSink& sink);
    std::string WriteDocumentToString();
    // Replaces the file as a whole: the old content stays intact if anything fails.
    void WriteDocumentFile(const std::filesystem::path& fileName);
    XmlDeclaration& EnsureHeader() { return prolog_.EnsureHeader(); }

    const std::string& IndentString() const { return indentString_; }
    // Ignored when the value holds anything but blanks and tabs.
    void SetIndentString(std::string_view indent);
    XmlOptions Options() const { return options_; }
    void SetOptions(XmlOptions options) { options_ = options; }

    // The escaping that the writer and the reader apply under the document's options.
    std::string EncodeText(std::string_view text) const;
    std::string DecodeText(std::string_view text) const;

    NameTable& Names() const { return *names_; }

private:
    friend class XmlReader;
    std::unique_ptr<NameTable> names_; // first in, last out: the nodes point into it
    contacts::TextStore texts_;        // the texts read, which the nodes point into
    std::unique_ptr<XmlElement> root_;
    XmlProlog prolog_;
    std::filesystem::path fileName_;
    std::string indentString_ = "  ";
    XmlOptions options_ = XmlOptions::Default();
};

} // namespace contacts
