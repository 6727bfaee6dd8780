// Outlook served from its own data files (PST/OST), for systems where no Outlook runs.
#pragma once

#include "outlook/DataFileApplication.h"
#include "outlook/ObjectModel.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace outlook::pst {

struct PstOptions {
    // How long the reader program may go without reporting progress before it is taken
    // for stuck; a long read that keeps reporting is waited for.
    std::chrono::milliseconds ReadTimeout{60000};
    // The reader program (kvx-pstread); empty: found beside the running program.
    std::string ReaderProgram = {};
};

// One data file as a session holding its one store; raises OutlookError naming the file
// and the reason when it cannot be read. `warn` hears of what is left out.
std::shared_ptr<NameSpace> OpenPstStore(const std::filesystem::path& path, const PstOptions& options, const Warn& warn);

// Connect opens every file, in order; one store per file. A file that cannot be read
// costs only its own store (see DataFileApplication).
std::unique_ptr<OutlookApplication> MakePstApplication(std::vector<std::filesystem::path> paths);
std::unique_ptr<OutlookApplication> MakePstApplication(std::vector<std::filesystem::path> paths, PstOptions options);

} // namespace outlook::pst
