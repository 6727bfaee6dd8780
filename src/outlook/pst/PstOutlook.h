// Outlook served from its own data files (PST/OST), for systems where no Outlook runs.
#pragma once

#include "outlook/ObjectModel.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace outlook::pst {

struct PstOptions {
    // How long one file may take to read before it counts as damaged.
    std::chrono::milliseconds ReadTimeout{60000};
};

// Connect opens every file, in order; one store per file.
std::unique_ptr<OutlookApplication> MakePstApplication(std::vector<std::string> paths);
std::unique_ptr<OutlookApplication> MakePstApplication(std::vector<std::string> paths, PstOptions options);

} // namespace outlook::pst
