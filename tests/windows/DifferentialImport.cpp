#include "DifferentialImport.h"

#include "contacts/JvSimpleXml.h"
#include "outlook/FolderTree.h"
#include "outlook/MemoryCheckTree.h"

#include "SilentFolderPage.h"

namespace kvxtest {

namespace {

// The log as text; every duplicate gets the case's answer, for all.
class Sink : public import::ImportSink {
public:
    explicit Sink(import::DuplicateAnswer answer) : answer_(answer) {}
    void Log(const std::string& line) override { Text += line + "\n"; }
    import::DuplicateReply AskDuplicate(const std::string&) override { return {answer_, true};
} std::string Text;

private:
import::DuplicateAnswer answer_;
}; // namespace

} // namespace kvxtest

const std::vector<ImportCase>& DifferentialCases() {
    static const std::vector<ImportCase> cases{
        {"plain", false, false, import::DuplicateAnswer::Overwrite},
        {"no-email-contacts-and-addresses-as-names", true, true, import::DuplicateAnswer::Overwrite},
        {"duplicates-kept", true, false, import::DuplicateAnswer::Skip},
    };
    return cases;
}

std::string ImportToXml(outlook::OutlookApplication& application, const ImportCase& importCase) {
    outlook::MemoryCheckTree tree;
    SilentFolderPage folderView;
    outlook::FolderPageState folderState;
    outlook::ContactFolderTree(application, tree, folderView, folderState).FillFoldersTree();

    TJvSimpleXML document;
    document.SetIndentString("    ");
    import::ImportRequest request;
    request.Folders = import::TickedFolders(tree);
    request.AddNoEmails = importCase.AddNoEmails;
    request.UseEmail = importCase.UseEmail;
    Sink sink(importCase.Answer);
    const import::ImportOutcome outcome =
        import::ImportContacts(document, folderState.OutlookSession.get(), request, sink);
    std::string log = sink.Text;
    if (outcome.Result == import::ImportResult::NothingImported)
        log += std::string("[box] ") + import::kNothingToImportText + "\n";
    for (const std::string& line : import::EndingLines(outcome))
        log += line + "\n";
    return document.WriteDocumentToString() + "-- log --\n" + log;
}

} // namespace kvxtest
