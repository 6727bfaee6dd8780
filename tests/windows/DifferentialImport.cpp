/*
 * Runs one import case from connection to serialized document and returns document and log as one
 * string. ImportToXml collects the contact folders, fills the request from the case and passes a
 * Sink that gathers log lines and answers duplicates without a user. Connecting happens here, but
 * disconnecting is left to the caller.
 */
#include "DifferentialImport.h"

#include "contacts/XmlDocument.h"

#include "ImportAll.h"

namespace kvxtest {

namespace {

// The log as text; every duplicate gets the case's answer, for all.
class Sink : public importer::ImportSink {
public:
    explicit Sink(importer::DuplicateAnswer answer) : answer_(answer) {}
    void Log(const std::string& line) override { Text += line + "\n"; }
    importer::DuplicateReply AskDuplicate(const std::string&) override { return {answer_, true}; }
    std::string Text;

private:
    importer::DuplicateAnswer answer_;
};

} // namespace

const std::vector<ImportCase>& DifferentialCases() {
    // Name is also the stem of the case's reference file, so a renamed case needs its file made
    // again.
    static const std::vector<ImportCase> cases{
        {"plain", false, false, importer::DuplicateAnswer::Overwrite},
        {"no-email-contacts-and-addresses-as-names", true, true, importer::DuplicateAnswer::Overwrite},
        {"duplicates-kept", true, false, importer::DuplicateAnswer::Skip},
    };
    return cases;
}

std::string ImportToXml(outlook::OutlookApplication& application, const ImportCase& importCase) {
    application.Connect();
    // The import gets only a raw pointer to the session, so this shared pointer must stay in scope
    // until the run is over.
    const std::shared_ptr<outlook::NameSpace> session = application.Session();

    contacts::XmlDocument document;
    document.SetIndentString("    ");
    importer::ImportRequest request;
    request.Folders = AllContactFolders(*session);
    request.AddNoEmails = importCase.AddNoEmails;
    request.UseEmail = importCase.UseEmail;
    Sink sink(importCase.Answer);
    const importer::ImportOutcome outcome = importer::ImportContacts(document, session.get(), request, sink);
    std::string log = sink.Text;
    // The text shown when nothing was imported is put into the log with a "[box]" mark, ahead of
    // the ending lines, so the comparison covers it as well.
    if (outcome.Result == importer::ImportResult::NothingImported)
        log += std::string("[box] ") + importer::kNothingToImportText + "\n";
    for (const std::string& line : importer::EndingLines(outcome))
        log += line + "\n";
    return document.WriteDocumentToString() + "-- log --\n" + log;
}

} // namespace kvxtest
