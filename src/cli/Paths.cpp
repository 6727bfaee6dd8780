/*
 * Converts by way of char8_t strings, which std::filesystem takes as UTF-8 whatever the platform's
 * narrow encoding.
 */
#include "cli/Paths.h"

namespace cli {

std::filesystem::path PathFromUtf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

} // namespace cli
