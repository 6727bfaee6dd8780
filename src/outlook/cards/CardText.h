// Byte-level text handling shared by the vCard and CSV readers: what encoding a file
// is in, reading it in pieces as UTF-8, and turning field bytes into UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <utility>

namespace outlook::cards {

enum class FileEncoding : std::uint8_t { Utf8, Utf16LE, Utf16BE };

// The encoding of a file from its first bytes: a byte-order mark, or, without one, the
// zero bytes of ASCII text in UTF-16. Sets bomLength to the bytes to skip.
FileEncoding DetectEncoding(std::string_view head, std::size_t& bomLength);

// The character set of an 8-bit file, told by its head (its first megabyte or so).
struct FileCharset {
    std::string Name;       // to convert from; empty: read as UTF-8 or Windows-1252 field by field
    bool Undecided = false; // the head did not tell; read as Windows-1252
};
FileCharset CharsetOfHead(std::string_view head);
inline constexpr std::size_t kCharsetHeadBytes = 1024 * 1024;

// A file read piece by piece as UTF-8, whatever its encoding on disk; a byte-order
// mark is dropped. UTF-8 files, and 8-bit ones without a charset to convert from, are
// passed on as they are.
class Utf8Source {
public:
    explicit Utf8Source(std::istream& in, std::string charset = {}) : in_(in), charset_(std::move(charset)) {}
    // Appends the next piece to out; false at the end of the file.
    bool ReadPiece(std::string& out);

private:
    std::istream& in_;
    std::string charset_;
    FileEncoding encoding_ = FileEncoding::Utf8;
    std::string pending_; // bytes of a UTF-16 unit or pair, or of a line, cut at a piece's end
    bool started_ = false;
};

// Appends the UTF-8 form of UTF-16 code units; unpaired surrogates become U+FFFD.
void AppendUtf16AsUtf8(std::u16string_view text, std::string& out);

// Strict UTF-8 to UTF-16; false (out unspecified) on any ill-formed sequence.
bool DecodeUtf8(std::string_view bytes, std::u16string& out);

// UTF-8 when the bytes are well-formed UTF-8, else Windows-1252: files written by older
// programs carry the system's code page without saying so.
std::u16string DecodeUtf8Or1252(std::string_view bytes);

// The bytes of a value in a named character set (UTF-8, ISO-8859-1, Windows-1252 and
// their aliases); other or unnamed sets are read as DecodeUtf8Or1252 reads them.
std::u16string DecodeCharset(std::string_view bytes, std::string_view charset);

// ASCII-only case-insensitive equality and upper-casing, for names and parameters.
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string UpperAscii(std::string_view text);

// The text without the blanks and tabs around it.
std::u16string TrimBlanks(std::u16string_view text);
std::string_view TrimAsciiBlanks(std::string_view text);

} // namespace outlook::cards
