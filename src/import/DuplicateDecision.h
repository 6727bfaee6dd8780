// What happens to an admitted contact that matched an element already in the document.
#pragma once

#include "import/ImportRun.h"

#include <string>

namespace import {

enum class DuplicateAction { Overwrite, Skip, Cancel };

// Settles a match from the remembered answer, or asks "The contact NAME already exists."
// and remembers an answer given with "Apply for all". Cancel sets ImportCancelled and is
// never remembered; any answer other than Yes or No counts as Cancel, like the close box.
DuplicateAction DecideOnDuplicate(const std::string& fullName8, ImportState& state, OverwriteQuestion& question);

} // namespace import
