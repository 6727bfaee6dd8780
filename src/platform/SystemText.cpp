/*
 * Converts paths to and from UTF-8 and finds the home folder in the environment.
 */
#include "platform/SystemText.h"

#include <cstdlib>

namespace platform {

std::filesystem::path PathFromUtf8(std::string_view utf8) {
    // From char8_t text the path decodes UTF-8, whatever the narrow encoding is.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

std::filesystem::path HomeFolder() {
#ifdef _WIN32
    const wchar_t* home = _wgetenv(L"USERPROFILE");
#else
    const char* home = std::getenv("HOME");
#endif
    // A path must not be built from a null pointer.
    return home != nullptr ? std::filesystem::path(home) : std::filesystem::path();
}

} // namespace platform
