/*
 * Reads the home folder from the environment at each call, turning an unset variable into an empty
 * string.
 */
#include "outlook/HomeFolder.h"

#include <cstdlib>

namespace outlook {

std::string HomeFolder() {
#ifdef _WIN32
    const char* home = std::getenv("USERPROFILE");
#else
    const char* home = std::getenv("HOME");
#endif
    return home != nullptr ? std::string(home) : std::string();
}

} // namespace outlook
