// 100,000 contacts read and imported from a vCard file, a CSV file and an Outlook data
// file holding the same data: the card readers should cost no more per contact than the
// data-file backend.
#include "ContactWalk.h"
#include "PstWriter.h"
#include "import/ImportRun.h"

#include "ImportAll.h"
#include "outlook/files/DataFiles.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kContacts = 100000;
constexpr int kDataFiles = 4;

std::string Path(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

std::u16string Wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// Each contact with a typical set of texts; every tenth with a photo of 6 KB.
void WriteFiles(const std::string& vcf, const std::string& csv, const std::string& pst) {
    std::ofstream v(vcf, std::ios::binary);
    std::ofstream c(csv, std::ios::binary);
    c << "\"First Name\",\"Last Name\",\"E-mail Address\",\"E-mail 2 Address\",\"Home Street\",\"Home City\","
         "\"Home State\",\"Home Postal Code\",\"Home Country/Region\",\"Home Phone\",\"Mobile Phone\"\r\n";
    // The data-file writer lays out files of up to about 30 MB: the same contacts go into
    // four data files of 25,000 each, read together.
    std::vector<outlook::fake::FolderDescription> parts(
        kDataFiles, outlook::fake::FolderDescription{u"Contacts", "IPF.Contact", {}, {}});
    const std::string photo(6000, 'A');
    for (int i = 0; i < kContacts; ++i) {
        const std::string n = std::to_string(i);
        const std::string email = "person" + n + "@example.com";
        const std::string other = i % 3 == 0 ? "other" + n + "@example.org" : "";
        v << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Number " << n << ";Person;;;\r\nFN:Person Number " << n
          << "\r\nEMAIL;TYPE=INTERNET,pref:" << email << "\r\n";
        if (!other.empty())
            v << "EMAIL;TYPE=INTERNET:" << other << "\r\n";
        v << "ADR;TYPE=HOME:;;Street " << n << ";Springfield;IL;62701;USA\r\nTEL;TYPE=HOME:+1 555 " << n
          << "\r\nTEL;TYPE=CELL:+1 556 " << n << "\r\n";
        if (i % 10 == 0)
            for (std::size_t at = 0; at < photo.size(); at += 74)
                v << (at == 0 ? "PHOTO;ENCODING=b;TYPE=JPEG:" : " ") << photo.substr(at, 74) << "\r\n";
        v << "END:VCARD\r\n";
        c << "Person,\"Number " << n << "\"," << email << "," << other << ",\"Street " << n
          << "\",Springfield,IL,62701,USA,\"+1 555 " << n << "\",\"+1 556 " << n << "\"\r\n";

        outlook::fake::ItemDescription item;
        using P = outlook::ContactProperty;
        item.Properties = {{P::FullName, Wide("Person Number " + n)},
                           {P::FileAs, Wide("Number " + n + ", Person")},
                           {P::Email1Address, Wide(email)},
                           {P::Email1DisplayName, Wide("Person Number " + n + " (" + email + ")")},
                           {P::HomeAddress, Wide("Street " + n + "\r\nSpringfield, IL  62701\r\nUSA")},
                           {P::HomeTelephoneNumber, Wide("+1 555 " + n)},
                           {P::MobileTelephoneNumber, Wide("+1 556 " + n)}};
        if (!other.empty()) {
            item.Properties.emplace_back(P::Email2Address, Wide(other));
            item.Properties.emplace_back(P::Email2DisplayName, Wide("Person Number " + n + " (" + other + ")"));
        }
        parts[static_cast<std::size_t>(i / (kContacts / kDataFiles))].Items.push_back(std::move(item));
    }
    outlook::fake::OutlookDescription description;
    for (auto& part : parts)
        description.Stores.push_back({u"people", outlook::fake::FolderDescription{u"", "", {std::move(part)}, {}}});
    pstwriter::WriteDescription(description, pst);
}

struct Files {
    std::string Vcf = Path("kvx-cards-bench.vcf");
    std::string Csv = Path("kvx-cards-bench.csv");
    std::string Pst = Path("kvx-cards-bench.pst"); // and -2, -3, -4 beside it
    std::vector<std::string> PstFiles = {Pst, Path("kvx-cards-bench-2.pst"), Path("kvx-cards-bench-3.pst"),
                                         Path("kvx-cards-bench-4.pst")};
};

// Written by a child process, so that the writer's memory does not weigh on the runs.
const Files& BenchFiles() {
    static const Files files = [] {
        Files f;
        const pid_t pid = fork();
        if (pid == 0) {
            WriteFiles(f.Vcf, f.Csv, f.Pst);
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return f;
    }();
    return files;
}

double ChildCpuMs() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

std::vector<std::string> FilesOf(int kind) {
    const Files& f = BenchFiles();
    return kind == 0 ? std::vector<std::string>{f.Vcf} : kind == 1 ? std::vector<std::string>{f.Csv} : f.PstFiles;
}

const char* LabelOf(int kind) {
    return kind == 0 ? "vCard" : kind == 1 ? "CSV" : "data file";
}

// Opening the file and reading every property of every contact.
void BM_Read(benchmark::State& state) {
    const std::vector<std::string> paths = FilesOf(static_cast<int>(state.range(0)));
    const double childBefore = ChildCpuMs();
    for (auto _ : state) {
        auto app = outlook::files::MakeDataFileApplication({paths.begin(), paths.end()});
        app->Connect();
        auto roots = app->Session()->Folders();
        benchmark::DoNotOptimize(ReadEveryContactText(*roots));
    }
    state.SetLabel(LabelOf(static_cast<int>(state.range(0))));
    state.SetItemsProcessed(state.iterations() * kContacts);
    // The data-file reader works in a child process, which the CPU column leaves out.
    state.counters["child_cpu_ms"] = (ChildCpuMs() - childBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Read)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole import into a new document and its bytes, as the wizard's run does it.
void BM_Import(benchmark::State& state) {
    const std::vector<std::string> paths = FilesOf(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto app = outlook::files::MakeDataFileApplication({paths.begin(), paths.end()});
        contacts::XmlDocument document;
        kvxtest::RecordingSink sink([](std::size_t) {
            return importer::DuplicateReply{importer::DuplicateAnswer::Overwrite, false};
        });
        kvxtest::ImportAll(*app, document, sink);
        bytes = document.WriteDocumentToString().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetLabel(LabelOf(static_cast<int>(state.range(0))));
    state.SetItemsProcessed(state.iterations() * kContacts);
    state.counters["xml_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Import)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
