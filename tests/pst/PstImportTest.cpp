// Through the import engine, written stores give the same CONTACTS.XML bytes, log and
// questions as the in-memory Outlook they were written from.
#include "PstTestSupport.h"

#include "fake/FakeOutlook.h"
#include "import/ImportRun.h"
#include "outlook/pst/PstOutlook.h"

#include "ImportAll.h"

#include <gtest/gtest.h>

using namespace outlook;

namespace {

struct RunResult {
    std::string Document;
    std::vector<std::string> Log;
    std::vector<std::string> Asked;
};

RunResult Import(OutlookApplication& app, bool useEmail) {
    contacts::XmlDocument document;
    // Overwrites the first duplicate, keeps the second, and so on, never for all.
    kvxtest::RecordingSink sink([](std::size_t n) {
        return importer::DuplicateReply{n % 2 ? importer::DuplicateAnswer::Overwrite : importer::DuplicateAnswer::Skip,
                                        false};
    });
    kvxtest::ImportAll(app, document, sink, {true, useEmail});
    return {document.WriteDocumentToString(), sink.Lines, sink.Asked};
}

void ExpectSameImport(const fake::OutlookDescription& description) {
    psttest::ScratchDir dir;
    auto paths = psttest::WriteStores(dir, description);
    for (bool useEmail : {false, true}) {
        SCOPED_TRACE(useEmail ? "e-mail as display name" : "Outlook's display names");
        fake::FakeOutlook memory(description);
        auto files = pst::MakePstApplication({paths.begin(), paths.end()});
        RunResult expected = Import(memory, useEmail);
        RunResult actual = Import(*files, useEmail);
        EXPECT_EQ(actual.Document, expected.Document);
        EXPECT_EQ(actual.Log, expected.Log);
        EXPECT_EQ(actual.Asked, expected.Asked);
        EXPECT_NE(expected.Document.find("<contact>"), std::string::npos);
    }
}

TEST(PstImport, SampleStoreGivesTheSameContactsFile) {
    ExpectSameImport(fake::LoadOutlookDescription(KVX_SAMPLE_STORE));
}

TEST(PstImport, DuplicatesAcrossStoresAndFolders) {
    ExpectSameImport(fake::ParseOutlookDescription(R"desc(
store "One"
  folder "A" IPF.Contact
    contact
      FullName "Same Name"
      FileAs "Name, Same"
      Email1Address "first@example.com"
    contact
      FullName "same name"
      Email1Address "second@example.com"
    folder "B" IPF.Contact
      contact
        FullName "Same Name"
        FileAs "Other"
        Email2Address "third@example.com"
store "Two"
  folder "C" IPF.Contact
    contact
      FullName "Same Name"
      FileAs "Name, Same"
      HomeAddress "Street 1\r\nTown"
      Email3Address "fourth@example.com"
      Email3DisplayName "Fourth"
)desc"));
}

} // namespace
