// A whole import run from the in-memory Outlook into a new document. Each added contact
// is looked up among everything added before it, so the run must grow with the number of
// contacts, not with contacts times document size: compare the two sizes' times.
#include "fake/FakeOutlook.h"
#include "import/ImportRun.h"

#include "ImportAll.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using outlook::ContactProperty;

// Keeps no log; overwrites every duplicate, asking each time.
class YesSink : public importer::ImportSink {
public:
    void Log(const std::string&) override { ++Lines; }
    importer::DuplicateReply AskDuplicate(const std::string&) override {
        ++Asked;
        return {importer::DuplicateAnswer::Overwrite, false};
    }
    long Lines = 0;
    long Asked = 0;
};

// prefix + n + suffix; appended piece by piece, which also keeps g++ 12's -Wrestrict quiet.
std::u16string Text(const char16_t* prefix, long n, const char16_t* suffix = u"") {
    std::u16string text = prefix;
    for (char digit : std::to_string(n))
        text += static_cast<char16_t>(digit);
    text += suffix;
    return text;
}

// count contacts in one folder; every hundredth repeats an earlier name in upper case.
outlook::fake::OutlookDescription Store(long count) {
    outlook::fake::FolderDescription contacts{u"Contacts", "IPF.Contact", {}, {}};
    contacts.Items.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        const bool duplicate = i % 100 == 99;
        const std::u16string name = duplicate ? Text(u"CONTACT ", i - 50) : Text(u"Contact ", i);
        outlook::fake::ItemDescription item;
        item.Properties = {
            {ContactProperty::FullName, name},
            {ContactProperty::FileAs, Text(u"Contact, ", i)},
            {ContactProperty::Email1Address, Text(u"c", i, u"@example.com")},
            {ContactProperty::Email1DisplayName, Text(u"Contact (c", i, u"@example.com)")},
            {ContactProperty::HomeAddress, Text(u"Street ", i, u"\r\nTown")},
            {ContactProperty::MobileTelephoneNumber, Text(u"+1 555 ", i)},
        };
        contacts.Items.push_back(std::move(item));
    }
    outlook::fake::StoreDescription store{u"Personal Folders", {u"", "", {std::move(contacts)}, {}}};
    return outlook::fake::OutlookDescription{{std::move(store)}};
}

void BM_ImportNewDocument(benchmark::State& state) {
    const long count = state.range(0);
    outlook::fake::FakeOutlook fake(Store(count));
    fake.SetLogging(false); // its log would grow with every read and cost more than the import
    fake.Connect();
    const std::shared_ptr<outlook::NameSpace> session = fake.Session();
    importer::ImportRequest request;
    request.Folders = kvxtest::AllContactFolders(*session);
    YesSink sink;

    int contacts = 0;
    for (auto _ : state) {
        // A fresh document each time: freeing the last result is not part of an import.
        state.PauseTiming();
        auto document = std::make_unique<contacts::XmlDocument>();
        state.ResumeTiming();
        importer::ImportContacts(*document, session.get(), request, sink);
        state.PauseTiming();
        contacts = document->Root().ChildCount();
        document.reset();
        state.ResumeTiming();
    }
    state.counters["contacts"] = contacts;
    state.counters["questions"] = static_cast<double>(sink.Asked) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ImportNewDocument)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
