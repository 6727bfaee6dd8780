#include "import/DuplicateDecision.h"

namespace importer {

DuplicateAnswer DuplicateMemory::Decide(const std::string& fullName8, ImportSink& sink) {
    if (remembered_)
        return *remembered_;

    const DuplicateReply reply = sink.AskDuplicate("The contact " + fullName8 + " already exists.");
    switch (reply.Answer) {
    case DuplicateAnswer::Overwrite:
    case DuplicateAnswer::Skip:
        if (reply.ApplyForAll)
            remembered_ = reply.Answer;
        return reply.Answer;
    case DuplicateAnswer::Cancel:
        break;
    }
    return DuplicateAnswer::Cancel;
}

} // namespace importer
