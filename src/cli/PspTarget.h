// --psp: the connected PSP's Velmora Data folder in place of -o (and its contacts file in
// place of -a), so a script need not know where the memory stick was mounted.
#pragma once

#include "cli/CommandLine.h"

#include "psp/VelmoraFolders.h"

#include <optional>
#include <string>
#include <vector>

namespace cli {

// Fills in the output folder (and the file to add to) from the one Data folder found;
// returns why it cannot when there is none, more than one, or no contacts file to add to.
std::optional<std::string> ChoosePsp(Options& options, const std::vector<psp::VelmoraDataFolder>& found);

} // namespace cli
