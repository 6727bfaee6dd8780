// The import as the wizard makes it, from an Outlook to the bytes of CONTACTS.XML: the
// folders page's tree build, the import run and the serialization. Built natively for
// the in-memory Outlook and for Windows for the automation client, so that both sides
// of the differential test run exactly the same steps.
#pragma once

#include "import/ImportRun.h"
#include "outlook/ObjectModel.h"

#include <string>
#include <vector>

namespace kvxtest {

struct ImportCase {
    const char* Name;
    bool AddNoEmails;
    bool UseEmail;
    importer::DuplicateAnswer Answer; // applied for all
};

// The cases that both sides run, in the order of the reference files.
const std::vector<ImportCase>& DifferentialCases();

// The document's bytes after a run in new-file mode; the log lines follow a line
// "-- log --", so that the comparison covers them too.
std::string ImportToXml(outlook::OutlookApplication& application, const ImportCase& importCase);

} // namespace kvxtest
