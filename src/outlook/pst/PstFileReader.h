// Reads an Outlook data file through libpff into a snapshot. Runs inside the isolated
// process: a damaged file may make libpff fail, crash or loop, and none of that may
// reach the program.
#pragma once

#include "outlook/pst/PstSnapshot.h"

#include <cstdint>
#include <string>
#include <vector>

namespace outlook::pst {

enum class Teardown {
    Release,            // free everything libpff holds
    LeaveToProcessExit, // the reading process ends right after: skip the freeing
};

// The folder tree under the top of the personal folders, with the items of every
// contact folder, in the byte form of DecodeSnapshot. Raises OutlookError when libpff
// cannot read the file.
std::string ReadStore(const std::string& path, Teardown teardown = Teardown::Release);

// The items of one folder, found by its node id, in the byte form of DecodeItems.
std::string ReadFolderItems(const std::string& path, std::uint32_t folderNid, Teardown teardown = Teardown::Release);

} // namespace outlook::pst
