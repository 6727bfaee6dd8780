// The one seam to the transliteration service, ICU (CodePageIcu.cpp) on every platform,
// so that every build writes the same bytes.
#pragma once

#include <string>
#include <string_view>

namespace outlook::detail {

// Rewrites text (well-formed UTF-16, no unpaired surrogates) into Latin letters, as
// close to plain ASCII as the service gets. What it cannot rewrite is returned as is.
std::u16string TransliterateToLatin(std::u16string_view text);

// The canonical composition (NFC) of text: "e" followed by a combining acute becomes
// the one character "é" that the code page has.
std::u16string ComposeCanonical(std::u16string_view text);

} // namespace outlook::detail
