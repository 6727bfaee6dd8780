/*
 * Passes a path's native bytes through in both directions, without conversion or check.
 */
#include "platform/SystemText.h"

namespace platform {

std::string PathText(const std::filesystem::path& path) {
    return path.native();
}

std::filesystem::path AnsiPath(std::string_view text) {
    return std::filesystem::path(std::string(text));
}

} // namespace platform
