// The user's home folder, where the program starts looking for the user's files.
#pragma once

#include <string>

namespace outlook {

// USERPROFILE on Windows, HOME elsewhere; empty when it is unset or empty.
std::string HomeFolder();

} // namespace outlook
