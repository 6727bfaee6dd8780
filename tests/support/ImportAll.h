// The import of every contact folder of an Outlook into a new document, without a
// window, as tests and benchmarks run it: the folders page's tree build with every folder
// ticked, then one run.
#pragma once

#include "import/ImportRun.h"
#include "outlook/FolderTree.h"
#include "outlook/MemoryCheckTree.h"

#include "SilentFolderPage.h"

#include <cstddef>
#include <functional>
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

struct ImportChoices {
    bool AddNoEmails = true;
    bool UseEmail = false;
};

inline importer::ImportOutcome ImportAll(outlook::OutlookApplication& application, TJvSimpleXML& document,
                                         importer::ImportSink& sink, ImportChoices choices = {}) {
    outlook::MemoryCheckTree tree;
    SilentFolderPage page;
    outlook::FolderPageState state;
    outlook::ContactFolderTree(application, tree, page, state).FillFoldersTree();
    importer::ImportRequest request;
    request.Folders = importer::TickedFolders(tree);
    request.AddNoEmails = choices.AddNoEmails;
    request.UseEmail = choices.UseEmail;
    return importer::ImportContacts(document, state.OutlookSession.get(), request, sink);
}

} // namespace kvxtest
