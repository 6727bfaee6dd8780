// Reads an Outlook data file through libpff into a snapshot. Runs inside the reader
// program: a damaged file may make libpff fail, crash or loop, and none of that may
// reach the program that shows the result.
#pragma once

#include "outlook/pst/PstSnapshot.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace outlook::pst {

enum class Teardown {
    Release,            // free everything libpff holds
    LeaveToProcessExit, // the reading process ends right after: skip the freeing
};

// Hears the count of folders and items handled so far, after each one.
using ProgressSink = std::function<void(std::uint64_t done)>;

// The folder tree under the top of the personal folders, with the items of every
// contact folder, in the byte form of DecodeSnapshot. An item or folder that cannot be
// read is left out and counted; raises OutlookError when the file's structure cannot be
// read at all.
std::string ReadStore(const std::string& path, Teardown teardown = Teardown::Release,
                      const ProgressSink& progress = {});

// The items of one folder, found by its node id, in the byte form of DecodeItems.
std::string ReadFolderItems(const std::string& path, std::uint32_t folderNid, Teardown teardown = Teardown::Release,
                            const ProgressSink& progress = {});

} // namespace outlook::pst
