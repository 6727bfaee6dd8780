#include "platform/SystemText.h"

namespace platform {

std::vector<std::filesystem::path> AnsiPaths(const std::vector<std::string>& texts) {
    std::vector<std::filesystem::path> paths;
    paths.reserve(texts.size());
    for (const std::string& text : texts)
        paths.push_back(AnsiPath(text));
    return paths;
}

} // namespace platform
