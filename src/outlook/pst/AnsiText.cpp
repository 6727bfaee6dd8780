/*
 * Converts between code-page bytes and UTF-16 through ICU. DecodeAnsi and EncodeAnsi each open a
 * converter for the call, with IcuName turning the Windows number into an ICU name and Open
 * falling back to Windows-1252. A failed conversion raises nothing: the result is replacement
 * characters, one per input unit.
 */
#include "outlook/pst/AnsiText.h"

#include <unicode/ucnv.h>

#include <memory>

namespace outlook::pst {
namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

std::string IcuName(std::uint32_t codePage) {
    switch (codePage) {
    case 65001:
        return "UTF-8";
    case 20127:
        return "US-ASCII";
    case 932:
        return "windows-31j";
    case 936:
        return "windows-936";
    case 949:
        return "windows-949";
    case 950:
        return "windows-950";
    default:
        break;
    }
    // The ISO pages are numbered in step with their parts: 28592 gives "ISO-8859-2" and 28605
    // gives "ISO-8859-15".
    if (codePage >= 28591 && codePage <= 28605)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    if (codePage == 874 || (codePage >= 1250 && codePage <= 1258))
        return "windows-" + std::to_string(codePage);
    return "cp" + std::to_string(codePage);
}

Converter Open(std::uint32_t codePage) {
    UErrorCode status = U_ZERO_ERROR;
    Converter c(ucnv_open(IcuName(codePage).c_str(), &status));
    if (U_FAILURE(status) || !c) {
        // ICU functions do nothing when handed a failed status, so it is reset before the second
        // attempt.
        status = U_ZERO_ERROR;
        c.reset(ucnv_open("windows-1252", &status));
    }
    return c;
}

} // namespace

std::u16string DecodeAnsi(std::string_view bytes, std::uint32_t codePage) {
    if (bytes.empty())
        return {};
    Converter c = Open(codePage);
    // Room for two UTF-16 units per byte and a terminator; ucnv_toUChars returns the real length,
    // to which the text is then cut.
    std::u16string out(bytes.size() * 2 + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = ucnv_toUChars(c.get(), out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                              static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status))
        return std::u16string(bytes.size(), u'\uFFFD');
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string EncodeAnsi(std::u16string_view text, std::uint32_t codePage) {
    if (text.empty())
        return {};
    Converter c = Open(codePage);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setSubstChars(c.get(), "?", 1, &status);
    // A converter may refuse "?" as its substitute; clearing the status lets the conversion run
    // with the converter's own one.
    status = U_ZERO_ERROR;
    // Four bytes per UTF-16 unit, with four to spare: a text of 3 units gets a 16-byte buffer.
    std::string out(text.size() * 4 + 4, '\0');
    int32_t n = ucnv_fromUChars(c.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                                static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status))
        return std::string(text.size(), '?');
    out.resize(static_cast<std::size_t>(n));
    return out;
}

} // namespace outlook::pst
