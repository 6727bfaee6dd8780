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

// Raised by the reader for a malformed file; what() is the message, byte for byte.
class EJvSimpleXMLError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised when a file cannot be opened, created or written.
class EFileStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// "Cannot open file "%s". %s"
class EFOpenError : public EFileStreamError {
public:
    using EFileStreamError::EFileStreamError;
};
// "Cannot create file "%s". %s"
class EFCreateError : public EFileStreamError {
public:
    using EFileStreamError::EFileStreamError;
};
// Any later failure while the file is written (short write, flush, rename).
class EWriteError : public EFileStreamError {
public:
    using EFileStreamError::EFileStreamError;
};

// Where the writer puts its bytes: memory for the preview and tests, a file for the save.
class TByteSink {
public:
    virtual ~TByteSink() = default;
    virtual void Write(const char* data, std::size_t size) = 0;
};

class TStringSink : public TByteSink {
public:
    explicit TStringSink(std::string& out) : out_(out) {}
    void Write(const char* data, std::size_t size) override { out_.append(data, size); }

private:
    std::string& out_;
};

enum TJvSimpleXMLOption : std::uint8_t {
    sxoAutoCreate,
    sxoAutoIndent,
    sxoAutoEncodeValue,
    sxoAutoEncodeEntity,
    sxoDoNotSaveProlog,
    sxoTrimPrecedingTextWhitespace,
};

// A set of TJvSimpleXMLOption.
class TJvSimpleXMLOptions {
public:
    constexpr TJvSimpleXMLOptions() = default;
    constexpr TJvSimpleXMLOptions(std::initializer_list<TJvSimpleXMLOption> members) {
        for (auto m : members)
            bits_ |= Bit(m);
    }
    static constexpr TJvSimpleXMLOptions Default() { return {sxoAutoIndent, sxoAutoEncodeValue, sxoAutoEncodeEntity}; }

    constexpr bool Contains(TJvSimpleXMLOption m) const { return (bits_ & Bit(m)) != 0; }
    constexpr void Include(TJvSimpleXMLOption m) { bits_ |= Bit(m); }
    constexpr void Exclude(TJvSimpleXMLOption m) { bits_ &= static_cast<std::uint8_t>(~Bit(m)); }
    constexpr bool operator==(const TJvSimpleXMLOptions&) const = default;

private:
    static constexpr std::uint8_t Bit(TJvSimpleXMLOption m) { return static_cast<std::uint8_t>(1u << m); }
    std::uint8_t bits_ = 0;
};

class TJvSimpleXML;
class TJvSimpleXMLElem;
class TJvSimpleXMLElemClassic;
class TJvSimpleXMLElemHeader;
class TJvSimpleXMLElems;
class TJvSimpleXMLProps;
class TJvSimpleXMLElemsProlog;

// The node kinds; the reader and the writer dispatch on them.
enum class TJvSimpleXMLElemKind : std::uint8_t { Classic, Text, Comment, CData, Header, DocType, Sheet };

// Names are held once per document and shared by every node and attribute that carries
// them: a file of contacts repeats a handful of names hundreds of thousands of times.
class TJvNameTable;
struct TJvQName {
    std::string name;
    std::string nameSpace;
    // Its place in its table, in order of first use: the writer keeps the escaped tags of
    // each name in a slot chosen by it, so the few names of a file never share a slot.
    std::uint32_t serial = 0;
};

// The text of a node or an attribute. As read from a file it points into its document's
// text store, so that a file of a million values costs no allocation per value; once
// changed, or once asked for as a std::string, it is a string of its own.
class TJvText {
public:
    TJvText() = default;
    TJvText(const TJvText&) = delete;
    TJvText& operator=(const TJvText&) = delete;
    ~TJvText() { Release(); }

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
    void Swap(TJvText& other) noexcept;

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
class TJvSimpleXMLProp {
public:
    TJvSimpleXMLProp(const TJvSimpleXMLProp&) = delete;
    TJvSimpleXMLProp& operator=(const TJvSimpleXMLProp&) = delete;
    static void* operator new(std::size_t size) { return jvpool::Allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { jvpool::Release(block, size); }

    const std::string& Name() const { return qname_->name; }
    const std::string& NameSpace() const { return qname_->nameSpace; }
    const std::string& Value() const { return value_.String(); }
    void SetValue(std::string value) { value_.Assign(std::move(value)); }
    // "prefix:name", or the name alone.
    std::string FullName() const;

private:
    friend class TJvSimpleXMLProps;
    friend class TJvSimpleXMLReader;
    friend class TJvSimpleXMLWriter;
    TJvSimpleXMLProp(const TJvQName* qname, std::string_view value) : qname_(qname) {
        if (!value.empty())
            value_.Assign(std::string(value));
    }

    const TJvQName* qname_;
    TJvText value_;
    TJvSimpleXMLProp* next_ = nullptr; // the list is a chain: most nodes carry one attribute or none
};

// The attributes of one node, in insertion order; names need not be unique. Every node
// is its own attribute list (a private base), so a node without attributes pays for one
// pointer and nothing more.
class TJvSimpleXMLProps {
public:
    TJvSimpleXMLProps(const TJvSimpleXMLProps&) = delete;
    TJvSimpleXMLProps& operator=(const TJvSimpleXMLProps&) = delete;

    int Count() const;
    // Nothing for an index outside 0..Count()-1.
    TJvSimpleXMLProp* Item(int index) const;
    // Case-insensitive by the code page's rules, last match wins; with sxoAutoCreate a
    // miss appends an empty attribute of that name.
    TJvSimpleXMLProp* ItemNamed(std::string_view name);
    // The same look-up, which never adds anything, whatever the options.
    const TJvSimpleXMLProp* ItemNamed(std::string_view name) const;
    TJvSimpleXMLProp& Add(std::string_view name, std::string_view value, std::string_view nameSpace = {});
    void Clear();

    // Walking the chain: First(), then Next() of each.
    const TJvSimpleXMLProp* First() const { return first_; }
    static const TJvSimpleXMLProp* Next(const TJvSimpleXMLProp& prop) { return prop.next_; }

protected:
    TJvSimpleXMLProps() = default;
    ~TJvSimpleXMLProps() { Clear(); }

private:
    friend class TJvSimpleXMLReader;
    TJvSimpleXMLElem& Owner();
    TJvSimpleXMLProp* first_ = nullptr;
};

// The children of one element, in insertion order; names need not be unique.
class TJvSimpleXMLElems {
public:
    TJvSimpleXMLElems(TJvSimpleXMLElem* owner, TJvSimpleXML* document) : owner_(owner), document_(document) {}
    TJvSimpleXMLElems(const TJvSimpleXMLElems&) = delete;
    TJvSimpleXMLElems& operator=(const TJvSimpleXMLElems&) = delete;
    static void* operator new(std::size_t size) { return jvpool::Allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { jvpool::Release(block, size); }
    ~TJvSimpleXMLElems();

    int Count() const { return static_cast<int>(items_.size()); }
    TJvSimpleXMLElem* Item(int index) const {
        return index >= 0 && index < Count() ? items_[static_cast<std::size_t>(index)].get() : nullptr;
    }
    // Case-insensitive by the code page's rules, last match wins; with sxoAutoCreate a
    // miss appends a new element of that name.
    TJvSimpleXMLElem* ItemNamed(std::string_view name);
    // The same look-up, which never adds anything, whatever the options.
    const TJvSimpleXMLElem* ItemNamed(std::string_view name) const;
    TJvSimpleXMLElemClassic& Add(std::string_view name);
    TJvSimpleXMLElemClassic& Add(std::string_view name, std::string_view value);
    // Appends a node created for this list's owner (its parent must be the owner).
    TJvSimpleXMLElem& Add(std::unique_ptr<TJvSimpleXMLElem> node);
    // Frees every child and their subtrees without recursion, so depth costs no stack.
    void Clear();

private:
    friend class TJvSimpleXMLElem;
    friend class TJvSimpleXMLReader;
    friend class TJvSimpleXMLWriter;
    TJvSimpleXMLElem* owner_;
    TJvSimpleXML* document_; // the owner's; its children find their document through here
    std::vector<std::unique_ptr<TJvSimpleXMLElem>, jvpool::Allocator<std::unique_ptr<TJvSimpleXMLElem>>> items_;
};

// A node of the tree. Elements, text runs, comments and CDATA sections live under an
// element; the XML declaration, document type and stylesheet live in the prolog.
class TJvSimpleXMLElem : private TJvSimpleXMLProps {
public:
    explicit TJvSimpleXMLElem(TJvSimpleXMLElem* parent);
    TJvSimpleXMLElem(const TJvSimpleXMLElem&) = delete;
    TJvSimpleXMLElem& operator=(const TJvSimpleXMLElem&) = delete;
    virtual ~TJvSimpleXMLElem();
    static void* operator new(std::size_t size) { return jvpool::Allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { jvpool::Release(block, size); }

    virtual TJvSimpleXMLElemKind Kind() const = 0;

    const std::string& Name() const { return qname_->name; }
    const std::string& NameSpace() const { return qname_->nameSpace; }
    void SetNameSpace(std::string_view nameSpace);
    // "prefix:name", or the name alone.
    std::string FullName() const;
    const std::string& Value() const { return value_.String(); }
    void SetValue(std::string value) { value_.Assign(std::move(value)); }
    TJvSimpleXMLElem* Parent() const {
        return (up_ & kDocumentBit) != 0 ? nullptr : reinterpret_cast<TJvSimpleXMLElem*>(up_ & ~kElementBit);
    }
    // The document whose options escape this node's texts: the root element's and that of
    // every node under it; none for prolog items.
    TJvSimpleXML* Document() const;

    // Frees children and attributes; name, prefix, value and place in the parent stay.
    void ClearElement();
    // An empty name, or one equal to the current name, changes nothing.
    void SetElementName(std::string_view name);
    int ChildCount() const { return items_ ? items_->Count() : 0; }
    TJvSimpleXMLElem* ChildAt(int index) const { return items_ ? items_->Item(index) : nullptr; }
    // With sxoAutoCreate a miss appends a child of that name and returns it.
    TJvSimpleXMLElem* FindChild(std::string_view name);
    // A pure look-up: never adds a child, whatever the options. Readers of the document
    // (the duplicate search) hold it const and so can never grow it by looking.
    const TJvSimpleXMLElem* FindChild(std::string_view name) const;
    TJvSimpleXMLElemClassic& AddChild(std::string_view name);
    TJvSimpleXMLElemClassic& AddChildWithValue(std::string_view name, std::string_view value);
    TJvSimpleXMLProp& AddAttribute(std::string_view name, std::string_view value);
    TJvSimpleXMLElems& Items();
    TJvSimpleXMLProps& Properties();
    const TJvSimpleXMLProps& Properties() const { return *this; }
    bool HasItems() const { return items_ && items_->Count() > 0; }
    bool HasProperties() const { return First() != nullptr; }
    // The attribute list when there is an attribute; otherwise null.
    const TJvSimpleXMLProps* PropertiesOrNull() const { return HasProperties() ? this : nullptr; }

    // Parses this node from data at pos by the rules of its kind and returns the position
    // after it; EJvSimpleXMLError for malformed bytes.
    std::size_t ReadNode(std::string_view data, std::size_t pos = 0);
    // Writes this node and everything under it behind the indentation prefix.
    void WriteNode(TByteSink& sink, std::string_view prefix = {}) const;

protected:
    // For the root element, which takes its document from the document itself.
    TJvSimpleXMLElem(TJvSimpleXMLElem* parent, TJvSimpleXML* document);
    // Called by the element class's constructors only.
    void MarkElement() { up_ |= kElementBit; }

private:
    friend class TJvSimpleXMLElems;
    friend class TJvSimpleXMLProps;
    friend class TJvSimpleXMLReader;
    friend class TJvSimpleXMLWriter;
    TJvNameTable& Names() const;
    // The document whose name table holds this node's names; null for a node made on its own.
    TJvSimpleXML* Owner() const;
    static std::uintptr_t Tagged(TJvSimpleXML* document) {
        return reinterpret_cast<std::uintptr_t>(document) | kDocumentBit;
    }
    // Whether this is a TJvSimpleXMLElemClassic, known without a virtual call: the writer
    // asks it of every node.
    bool IsElement() const { return (up_ & kElementBit) != 0; }

    const TJvQName* qname_;
    TJvText value_;
    // The parent element; for the root element and the prolog items a document made, that
    // document with kDocumentBit set; 0 for a node made on its own. kElementBit marks an
    // element, whatever up_ points to (both are aligned, so the two low bits are free).
    static constexpr std::uintptr_t kDocumentBit = 1;
    static constexpr std::uintptr_t kElementBit = 2;
    std::uintptr_t up_;
    std::unique_ptr<TJvSimpleXMLElems> items_;
};

// An element: name, prefix, attributes, children, text value.
class TJvSimpleXMLElemClassic : public TJvSimpleXMLElem {
public:
    explicit TJvSimpleXMLElemClassic(TJvSimpleXMLElem* parent) : TJvSimpleXMLElem(parent) { MarkElement(); }
    TJvSimpleXMLElemKind Kind() const override { return TJvSimpleXMLElemKind::Classic; }

private:
    friend class TJvSimpleXML;
    TJvSimpleXMLElemClassic(TJvSimpleXMLElem* parent, TJvSimpleXML* document) : TJvSimpleXMLElem(parent, document) {
        MarkElement();
    }
};

// A run of character data among other children of an element.
class TJvSimpleXMLElemText : public TJvSimpleXMLElem {
public:
    using TJvSimpleXMLElem::TJvSimpleXMLElem;
    TJvSimpleXMLElemKind Kind() const override { return TJvSimpleXMLElemKind::Text; }
};

// "<!--text-->"; its text is never escaped.
class TJvSimpleXMLElemComment : public TJvSimpleXMLElem {
public:
    using TJvSimpleXMLElem::TJvSimpleXMLElem;
    TJvSimpleXMLElemKind Kind() const override { return TJvSimpleXMLElemKind::Comment; }
};

// "<![CDATA[text]]>"; its text is never escaped.
class TJvSimpleXMLElemCData : public TJvSimpleXMLElem {
public:
    using TJvSimpleXMLElem::TJvSimpleXMLElem;
    TJvSimpleXMLElemKind Kind() const override { return TJvSimpleXMLElemKind::CData; }
};

// The XML declaration, kept as its three fields only.
class TJvSimpleXMLElemHeader : public TJvSimpleXMLElem {
public:
    explicit TJvSimpleXMLElemHeader(TJvSimpleXMLElem* parent = nullptr) : TJvSimpleXMLElem(parent) {}
    TJvSimpleXMLElemKind Kind() const override { return TJvSimpleXMLElemKind::Header; }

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
class TJvSimpleXMLElemDocType : public TJvSimpleXMLElem {
public:
    explicit TJvSimpleXMLElemDocType(TJvSimpleXMLElem* parent = nullptr) : TJvSimpleXMLElem(parent) {}
    TJvSimpleXMLElemKind Kind() const override { return TJvSimpleXMLElemKind::DocType; }
};

// "<?xml-stylesheet ...?>" with its attributes, values unescaped.
class TJvSimpleXMLElemSheet : public TJvSimpleXMLElem {
public:
    explicit TJvSimpleXMLElemSheet(TJvSimpleXMLElem* parent = nullptr) : TJvSimpleXMLElem(parent) {}
    TJvSimpleXMLElemKind Kind() const override { return TJvSimpleXMLElemKind::Sheet; }
};

// The items before the root element, in document order.
class TJvSimpleXMLElemsProlog {
public:
    TJvSimpleXMLElemsProlog() = default;
    TJvSimpleXMLElemsProlog(const TJvSimpleXMLElemsProlog&) = delete;
    TJvSimpleXMLElemsProlog& operator=(const TJvSimpleXMLElemsProlog&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    TJvSimpleXMLElem* Item(int index) const;
    TJvSimpleXMLElem& Add(std::unique_ptr<TJvSimpleXMLElem> item);
    void Clear() { items_.clear(); }
    // The first XML declaration; a default one is inserted first when there is none.
    TJvSimpleXMLElemHeader& EnsureHeader();

private:
    std::vector<std::unique_ptr<TJvSimpleXMLElem>> items_;
};

// The document: root element, prolog, options, and the file it was loaded from.
class TJvSimpleXML {
public:
    TJvSimpleXML();
    TJvSimpleXML(const TJvSimpleXML&) = delete;
    TJvSimpleXML& operator=(const TJvSimpleXML&) = delete;
    ~TJvSimpleXML();

    TJvSimpleXMLElemClassic& Root() { return *root_; }
    const TJvSimpleXMLElemClassic& Root() const { return *root_; }
    TJvSimpleXMLElemsProlog& Prolog() { return prolog_; }
    const TJvSimpleXMLElemsProlog& Prolog() const { return prolog_; }
    void ClearProlog() { prolog_.Clear(); }

    const std::filesystem::path& FileName() const { return fileName_; }
    // Stores the path and loads the file, every time, also for the same path.
    void SetFileName(const std::filesystem::path& fileName);
    // EFOpenError when the file cannot be read; the tree is then unchanged.
    void LoadDocumentFile(const std::filesystem::path& fileName);
    // Clears root and prolog, then reads; EJvSimpleXMLError for a malformed document.
    void ReadDocument(std::string_view bytes);
    void WriteDocument(TByteSink& sink);
    std::string WriteDocumentToString();
    // Replaces the file as a whole: the old content stays intact if anything fails.
    void WriteDocumentFile(const std::filesystem::path& fileName);
    TJvSimpleXMLElemHeader& EnsureHeader() { return prolog_.EnsureHeader(); }

    const std::string& IndentString() const { return indentString_; }
    // Ignored when the value holds anything but blanks and tabs.
    void SetIndentString(std::string_view indent);
    TJvSimpleXMLOptions Options() const { return options_; }
    void SetOptions(TJvSimpleXMLOptions options) { options_ = options; }

    // The escaping that the writer and the reader apply under the document's options.
    std::string EncodeText(std::string_view text) const;
    std::string DecodeText(std::string_view text) const;

    TJvNameTable& Names() const { return *names_; }

private:
    friend class TJvSimpleXMLReader;
    std::unique_ptr<TJvNameTable> names_; // first in, last out: the nodes point into it
    jvpool::TextStore texts_;             // the texts read, which the nodes point into
    std::unique_ptr<TJvSimpleXMLElemClassic> root_;
    TJvSimpleXMLElemsProlog prolog_;
    std::filesystem::path fileName_;
    std::string indentString_ = "  ";
    TJvSimpleXMLOptions options_ = TJvSimpleXMLOptions::Default();
};
