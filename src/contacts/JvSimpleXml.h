// The contacts document: one XML tree held as 8-bit byte strings, read from and
// written to the exact bytes of CONTACTS.XML. No character-set conversion happens here.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The interface below is what the rest of the program relies on; the classes'
// data members and any further members are the document's own business.
//
// TJvSimpleXMLProp:       const std::string& Name() const; const std::string& NameSpace() const;
//                         const std::string& Value() const; void SetValue(std::string);
// TJvSimpleXMLElem:       const std::string& Name() const; const std::string& NameSpace() const;
//                         const std::string& Value() const; void SetValue(std::string);
//                         TJvSimpleXMLElem* Parent() const;
//                         void ClearElement(); void SetElementName(std::string_view);
//                         int ChildCount() const; TJvSimpleXMLElem* ChildAt(int) const;
//                         TJvSimpleXMLElem* FindChild(std::string_view name) const;
//                         TJvSimpleXMLElemClassic& AddChild(std::string_view name);
//                         TJvSimpleXMLElemClassic& AddChildWithValue(std::string_view name, std::string_view value);
//                         TJvSimpleXMLProp& AddAttribute(std::string_view name, std::string_view value);
//                         TJvSimpleXMLElems& Items(); TJvSimpleXMLProps& Properties();
// TJvSimpleXML:           TJvSimpleXMLElemClassic& Root(); TJvSimpleXMLElemsProlog& Prolog();
//                         void ClearProlog();
//                         const std::string& FileName() const; void SetFileName(const std::string&);  (loads)
//                         void LoadDocumentFile(const std::string&); void ReadDocument(std::string_view bytes);
//                         void WriteDocument(TByteSink&); std::string WriteDocumentToString();
//                         void WriteDocumentFile(const std::string&);
//                         TJvSimpleXMLElemHeader& EnsureHeader();
//                         const std::string& IndentString() const; void SetIndentString(std::string_view);
//                         TJvSimpleXMLOptions Options() const; void SetOptions(TJvSimpleXMLOptions);
//                         virtual std::string EncodeText(std::string_view) const;
//                         virtual std::string DecodeText(std::string_view) const;
