// Escaping, unescaping and the code page's letter case: the byte-level rules that the
// document, the reader and the writer share.
#pragma once

#include "contacts/XmlDocument.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace contacts {

// Appends text escaped as the options ask.
void EncodeAppend(std::string& out, std::string_view text, XmlOptions options);
// Appends text with entities and character references resolved as the options ask.
void DecodeAppend(std::string& out, std::string_view text, XmlOptions options);

// The Windows-1252 byte of a Unicode code point, or -1 when the code page lacks it.
int Cp1252FromCodePoint(std::uint32_t codePoint);

// Upper case by the code page's rules (Windows-1252), not just ASCII.
unsigned char UpperByte(unsigned char byte);
bool SameText(std::string_view a, std::string_view b);

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace contacts
