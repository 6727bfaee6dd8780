#include "import/DuplicateDecision.h"

namespace importer {

DuplicateAction DuplicateMemory::Decide(const std::string& fullName8, ImportSink& sink) {
    if (remembered_ == DuplicateAnswer::Overwrite)
        return DuplicateAction::Overwrite;
    if (remembered_ == DuplicateAnswer::Skip)
        return DuplicateAction::Skip;

    const DuplicateReply reply = sink.AskDuplicate("The contact " + fullName8 + " already exists.");
    switch (reply.Answer) {
    case DuplicateAnswer::Overwrite:
    case DuplicateAnswer::Skip:
        if (reply.ApplyForAll)
            remembered_ = reply.Answer;
        return reply.Answer == DuplicateAnswer::Overwrite ? DuplicateAction::Overwrite : DuplicateAction::Skip;
    case DuplicateAnswer::Cancel:
        break;
    }
    return DuplicateAction::Cancel;
}

} // namespace importer
