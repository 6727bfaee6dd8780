// Texts stored in a code page (PT_STRING8 properties of older files).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace outlook::pst {

inline constexpr std::uint32_t kDefaultAnsiCodePage = 1252;

// Decodes bytes of a Windows code page to UTF-16. An unknown code page is read as
// Windows-1252; bytes that the code page does not define become U+FFFD.
std::u16string DecodeAnsi(std::string_view bytes, std::uint32_t codePage);
// The reverse, for fixtures; characters the code page lacks become "?".
std::string EncodeAnsi(std::u16string_view text, std::uint32_t codePage);

} // namespace outlook::pst
