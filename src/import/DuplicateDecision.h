// What happens to an admitted contact that matched an element already in the document.
#pragma once

#include "import/ImportRun.h"

#include <optional>
#include <string>

namespace importer {

// The answer given with "Apply for all" during one run; a run starts with none.
class DuplicateMemory {
public:
    // Settles a match from the remembered answer, or asks "The contact NAME already
    // exists." and remembers an answer given with "Apply for all". Cancel is never
    // remembered.
    DuplicateAnswer Decide(const std::string& fullName8, ImportSink& sink);
    std::optional<DuplicateAnswer> Remembered() const { return remembered_; }

private:
    std::optional<DuplicateAnswer> remembered_;
};

} // namespace importer
