// The import as one operation: it prepares the document, walks the ticked folders,
// decides on duplicates and tells what it did. Whoever runs it (the wizard, the
// command line, tests, benchmarks) receives the log and the duplicate question through
// ImportSink and turns the outcome into its own buttons, boxes or exit status.
#pragma once

#include "contacts/XmlDocument.h"
#include "outlook/ContactFolders.h"
#include "outlook/ObjectModel.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace importer {

enum class DuplicateAnswer { Overwrite, Skip, Cancel };

// What the overwrite question returns: the answer and the state of "Apply for all".
struct DuplicateReply {
    DuplicateAnswer Answer = DuplicateAnswer::Cancel;
    bool ApplyForAll = false;
};

// Where a run reports. Texts are 8-bit Windows code-page text, as the log holds them.
class ImportSink {
public:
    virtual ~ImportSink() = default;
    // One line of the log; an empty text is an empty line.
    virtual void Log(const std::string& line) = 0;
    // "The contact NAME already exists."; the wizard asks it modally.
    virtual DuplicateReply AskDuplicate(const std::string& message) = 0;
    // Asked before each folder and item: true ends the run there, as the question's Cancel
    // does, for a runner that the user can stop while it works.
    virtual bool Stopping() { return false; }
};

struct ImportRequest {
    // The folders to read, in this order (the folders page: TickedFolders).
    std::vector<outlook::FolderIds> Folders;
    // The contacts file that the run adds to, in the file system's encoding; none: a new
    // document.
    std::optional<std::filesystem::path> AppendFile;
    bool AddNoEmails = true; // contacts without an e-mail address are imported too
    bool UseEmail = false;   // the address stands in for a missing display name
};

enum class ImportResult {
    Done,            // at least one contact added or overwritten
    NothingImported, // the run ended without writing any contact
    Cancelled,       // the user answered Cancel to the duplicate question
};

struct ImportOutcome {
    ImportResult Result = ImportResult::NothingImported;
    std::int32_t Added = 0;
    std::int32_t Overwritten = 0;
};

// One whole run. The document is emptied and refilled (in append mode from the file,
// read again each time); every duplicate is asked about anew. Errors of Outlook and of
// the file end the run where they happen and reach the caller; the document keeps what
// was built so far. `session` may be null only when no folder is requested.
ImportOutcome ImportContacts(contacts::XmlDocument& document, outlook::NameSpace* session, const ImportRequest& request,
                             ImportSink& sink);

// The seven lines that greet the user on the process page.
std::vector<std::string> IntroductionLines();

// The lines that end the log of a run. For NothingImported they follow the box below,
// once it is closed.
std::vector<std::string> EndingLines(const ImportOutcome& outcome);
inline constexpr char kNothingToImportText[] =
    "There was no contacts to import.\rYou can click on 'Previous' to changes the options.";
inline constexpr char kNothingToImportCaption[] = "Import";

} // namespace importer
