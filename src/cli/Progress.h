// Wraps a NameSpace so that walking a folder's items reports "done of total" on a
// terminal; the import engine itself knows nothing of it.
#pragma once

#include "outlook/ObjectModel.h"

#include <functional>
#include <memory>

namespace cli {

// Called after every item taken from a folder: items done so far and the folder's total
// (-1 when unknown).
using ProgressReport = std::function<void(int done, int total)>;

std::shared_ptr<outlook::NameSpace> WithProgress(std::shared_ptr<outlook::NameSpace> inner, ProgressReport report);

} // namespace cli
