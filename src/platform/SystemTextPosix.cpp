#include "platform/SystemText.h"

namespace platform {

std::string PathText(const std::filesystem::path& path) {
    return path.native();
}

std::filesystem::path AnsiPath(std::string_view text) {
    return std::filesystem::path(std::string(text));
}

std::vector<std::filesystem::path> AnsiPaths(const std::vector<std::string>& texts) {
    std::vector<std::filesystem::path> paths;
    paths.reserve(texts.size());
    for (const std::string& text : texts)
        paths.push_back(AnsiPath(text));
    return paths;
}

} // namespace platform
