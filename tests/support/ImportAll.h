// The import of every contact folder of an Outlook into a new document, without a
// window, as tests and benchmarks run it: the walk of the contact folders, every one of
// them chosen as the folders page ticks them, then one run.
#pragma once

#include "import/ImportRun.h"
#include "outlook/ContactFolders.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kvxtest {

// Keeps the log and the questions; the answer to the n-th question (from 1) comes from
// a rule given by the caller.
class RecordingSink : public importer::ImportSink {
public:
    using Rule = std::function<importer::DuplicateReply(std::size_t n)>;
    explicit RecordingSink(Rule rule) : rule_(std::move(rule)) {}
    void Log(const std::string& line) override { Lines.push_back(line); }
    importer::DuplicateReply AskDuplicate(const std::string& message) override {
        Asked.push_back(message);
        return rule_(Asked.size());
    }
    std::vector<std::string> Lines;
    std::vector<std::string> Asked;

private:
    Rule rule_;
};

// Every folder the walk found; none when it was cut short, as the folders page then
// leaves every box unticked.
inline std::vector<outlook::FolderIds> AllContactFolders(outlook::NameSpace& session) {
    std::vector<outlook::FolderIds> folders;
    const outlook::ContactFolderList found = outlook::ListContactFolders(session);
    if (found.Complete)
        for (const outlook::ContactFolder& folder : found.Folders)
            folders.push_back(folder.Ids);
    return folders;
}

struct ImportChoices {
    bool AddNoEmails = true;
    bool UseEmail = false;
};

inline importer::ImportOutcome ImportAll(outlook::OutlookApplication& application, contacts::XmlDocument& document,
                                         importer::ImportSink& sink, ImportChoices choices = {}) {
    application.Connect();
    const std::shared_ptr<outlook::NameSpace> session = application.Session();
    importer::ImportRequest request;
    request.Folders = AllContactFolders(*session);
    request.AddNoEmails = choices.AddNoEmails;
    request.UseEmail = choices.UseEmail;
    return importer::ImportContacts(document, session.get(), request, sink);
}

} // namespace kvxtest
