#include "outlook/CodePage.h"
#include "outlook/Transliterate.h"

#include <climits>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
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

namespace outlook {

namespace {

constexpr UChar32 kReplacement = 0xFFFD;

int32_t CheckedLength(std::size_t size) {
    // The longest result is three bytes per UTF-16 unit.
    if (size > INT32_MAX / 3) {
        throw std::length_error("text too long to convert");
    }
    return static_cast<int32_t>(size);
}

// One UTF-16 unit per UTF-8 byte at most, replacements included, so one call fills out.
bool FromUtf8(std::string_view text, std::u16string& out, bool replace) {
    const int32_t length = CheckedLength(text.size());
    out.resize(text.size());
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    if (replace) {
        u_strFromUTF8WithSub(out.data(), length, &written, text.data(), length, kReplacement, nullptr, &status);
    } else {
        u_strFromUTF8(out.data(), length, &written, text.data(), length, &status);
    }
    if (U_FAILURE(status)) {
        return false;
    }
    out.resize(static_cast<std::size_t>(written));
    return true;
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    if (!FromUtf8(text, out, true)) {
        throw std::runtime_error("UTF-8 conversion failed");
    }
    return out;
}

bool Utf8ToUtf16Strict(std::string_view text, std::u16string& out) {
    return FromUtf8(text, out, false);
}

std::string Utf16ToUtf8(std::u16string_view text) {
    const int32_t length = CheckedLength(text.size());
    std::string out(text.size() * 3, '\0');
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &written, text.data(), length, kReplacement,
                       nullptr, &status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("UTF-8 conversion failed");
    }
    out.resize(static_cast<std::size_t>(written));
    return out;
}

} // namespace outlook
