#include "outlook/Transliterate.h"

#include <memory>
#include <mutex>
#include <stdexcept>

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

namespace outlook::detail {

namespace {

// Marks left over after the scripts are rewritten (an accent without its letter) are
// dropped rather than shown as "?".
constexpr const char* kLatinizerRules = "Any-Latin; Latin-ASCII; [:Nonspacing Mark:] Remove";

// Building the transliterator parses ICU's rule files and takes milliseconds, so it
// is done once, on the first text that needs it. ICU transliterators are not safe for
// concurrent use; the lock is only taken on this slow path.
struct Latinizer {
    std::mutex lock;
    std::unique_ptr<icu::Transliterator> transliterator;
};

Latinizer& TheLatinizer() {
    static Latinizer latinizer;
    return latinizer;
}

} // namespace

std::u16string TransliterateToLatin(std::u16string_view text) {
    Latinizer& latinizer = TheLatinizer();
    std::lock_guard<std::mutex> guard(latinizer.lock);
    if (!latinizer.transliterator) {
        UErrorCode status = U_ZERO_ERROR;
        latinizer.transliterator.reset(
            icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8(kLatinizerRules), UTRANS_FORWARD, status));
        if (U_FAILURE(status) || !latinizer.transliterator) {
            latinizer.transliterator.reset();
            // Without the service every such character simply becomes "?".
            return std::u16string(text);
        }
    }
    icu::UnicodeString buffer(text.data(), static_cast<int32_t>(text.size()));
    latinizer.transliterator->transliterate(buffer);
    return std::u16string(buffer.getBuffer(), static_cast<std::size_t>(buffer.length()));
}

std::u16string ComposeCanonical(std::u16string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        return std::u16string(text);
    }
    const icu::UnicodeString source(text.data(), static_cast<int32_t>(text.size()));
    const icu::UnicodeString composed = nfc->normalize(source, status);
    if (U_FAILURE(status)) {
        return std::u16string(text);
    }
    return std::u16string(composed.getBuffer(), static_cast<std::size_t>(composed.length()));
}

} // namespace outlook::detail
