#include "platform/SystemText.h"

#include <cstdlib>

namespace platform {

std::vector<std::filesystem::path> AnsiPaths(const std::vector<std::string>& texts) {
    std::vector<std::filesystem::path> paths;
    paths.reserve(texts.size());
    for (const std::string& text : texts)
        paths.push_back(AnsiPath(text));
    return paths;
}

std::filesystem::path HomeFolder() {
#ifdef _WIN32
    const wchar_t* home = _wgetenv(L"USERPROFILE");
#else
    const char* home = std::getenv("HOME");
#endif
    return home != nullptr ? std::filesystem::path(home) : std::filesystem::path();
}

} // namespace platform
