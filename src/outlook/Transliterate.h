// The one seam to the platform's transliteration service. On Linux it is ICU
// (CodePageIcu.cpp); a Windows build can put its own conversion behind the same call.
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
