#include "import/DuplicateDecision.h"

namespace import {

DuplicateAction DecideOnDuplicate(const std::string& fullName8, ImportState& state, OverwriteQuestion& question) {
    if (state.RememberedAnswer == mrYes)
        return DuplicateAction::Overwrite;
    if (state.RememberedAnswer == mrNo)
        return DuplicateAction::Skip;

    const OverwriteQuestion::Answer answer = question.Ask("The contact " + fullName8 + " already exists.");
    if (answer.Result != mrYes && answer.Result != mrNo) {
        state.ImportCancelled = true;
        return DuplicateAction::Cancel;
    }
    if (answer.ApplyForAll)
        state.RememberedAnswer = answer.Result;
    return answer.Result == mrYes ? DuplicateAction::Overwrite : DuplicateAction::Skip;
}

} // namespace import
