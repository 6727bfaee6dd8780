// Reads an Outlook data file into a snapshot: the message store, the folder tree from
// the root and the contact folders' items, nothing else (mail is never read). Runs
// inside the reader program, so that whatever a damaged file does to the reading stays
// away from the program that shows the result.
#pragma once

#include "outlook/pst/PstSnapshot.h"

#include "outlook/pst/PstReading.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace outlook::pst {

enum class Teardown {
    Release,            // free everything the reading holds
    LeaveToProcessExit, // the reading process ends right after: freeing may be skipped
};

// The folder tree under the top of the personal folders, with the items of every
// contact folder, in the byte form of DecodeSnapshot. An item or folder that cannot be
// read is left out and counted; raises OutlookError when the file's structure cannot be
// read at all.
std::string ReadStore(const std::filesystem::path& path, Teardown teardown = Teardown::Release,
                      const ProgressSink& progress = {});

// The items of one folder, found by its node id, in the byte form of DecodeItems.
std::string ReadFolderItems(const std::filesystem::path& path, std::uint32_t folderNid,
                            Teardown teardown = Teardown::Release, const ProgressSink& progress = {});

} // namespace outlook::pst
