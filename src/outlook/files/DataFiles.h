// The files a user can hand us instead of a running Outlook, each read by the backend
// its content calls for.
#pragma once

#include "outlook/DataFileApplication.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace outlook::files {

// One file as a session holding its one store, read by the backend its first bytes call
// for; raises OutlookError naming the file and the reason when no backend can read it.
std::shared_ptr<NameSpace> OpenDataFile(const std::filesystem::path& path, const Warn& warn);

// Outlook served from these files, in order; see DataFileApplication for failures.
std::unique_ptr<OutlookApplication> MakeDataFileApplication(std::vector<std::filesystem::path> paths);
} // namespace outlook::files
