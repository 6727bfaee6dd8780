// The property the reader's fuzz target checks, shared with the replay of its seed corpus:
// reading arbitrary bytes either fails with contacts::XmlError or gives a tree that is
// written and read again without error, and, for a tree whose names escaping leaves alone
// and without text runs among other children, into the same tree, which is written again
// into the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when the property holds; otherwise what went wrong.
std::string CheckReader(const std::uint8_t* data, std::size_t size);
