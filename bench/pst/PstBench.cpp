// Reading a written store of 10,000 contacts: through the data-file backend (reader
// program and hand-over included) against a bare loop of libpff calls reading the same
// properties, and against Debian's pffexport exporting the same file. A store of 100,000
// contacts in one folder shows whether the cost grows in proportion; 100 contacts beside
// a folder of many mails, against the same contacts alone, whether mail costs anything.
#include "ContactWalk.h"
#include "MailStore.h"
#include "PstWriter.h"
#include "outlook/pst/ContactProperties.h"
#include "outlook/pst/PstFileReader.h"
#include "outlook/pst/PstOutlook.h"

#include <benchmark/benchmark.h>
#include <libpff.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kContacts = 10000;
constexpr int kManyContacts = 100000;
using bench::kMailContacts;
using bench::WriteMailStore;
// The mails fit the writer's 128 allocation regions (27 MB).
constexpr int kMails = 100000;

std::u16string Num(int i) {
    std::string s = std::to_string(i);
    return std::u16string(s.begin(), s.end());
}

// A store shaped like a real one: most contacts in one folder, some in a subfolder,
// a mail folder beside them; each contact with a typical set of texts.
void WriteStore(const std::string& p) {
    using pstwriter::Property;
    pstwriter::Store store;
    store.DisplayName = u"Bench";
    pstwriter::Folder main{u"Contacts", u"IPF.Contact", {}, {}};
    pstwriter::Folder sub{u"Friends", u"IPF.Contact", {}, {}};
    for (int i = 0; i < kContacts; ++i) {
        pstwriter::Message m;
        std::u16string n = Num(i);
        m.Properties = {
            Property::Text(0x001A, u"IPM.Contact"),
            Property::Text(0x3001, u"Person Number " + n),
            Property::Text(0x8005, u"Number " + n + u", Person", true),
            Property::Text(0x8083, u"person" + n + u"@example.com", true),
            Property::Text(0x8080, u"Person Number " + n + u" (person" + n + u"@example.com)", true),
            Property::Text(0x801A, u"Street " + n + u"\r\nSpringfield, IL  62701\r\nUSA", true),
            Property::Text(0x3A09, u"+1 555 " + n),
            Property::Text(0x3A1C, u"+1 556 " + n),
        };
        if (i % 3 == 0)
            m.Properties.push_back(Property::Text(0x8093, u"other" + n + u"@example.org", true));
        (i < kContacts * 9 / 10 ? main : sub).Messages.push_back(std::move(m));
    }
    main.Folders.push_back(std::move(sub));
    store.Top.Folders.push_back(std::move(main));
    store.Top.Folders.push_back(pstwriter::Folder{u"Inbox", u"IPF.Note", {}, {}});
    pstwriter::WritePstFile(store, p);
}

// 100,000 lean contacts in one folder: a name and an address each, so that the file stays
// within the writer's 31 MB.
void WriteManyStore(const std::string& p) {
    using pstwriter::Property;
    pstwriter::Store store;
    store.DisplayName = u"Many";
    pstwriter::Folder main{u"Contacts", u"IPF.Contact", {}, {}};
    for (int i = 0; i < kManyContacts; ++i) {
        pstwriter::Message m;
        std::u16string n = Num(i);
        m.Properties = {
            Property::Text(0x001A, u"IPM.Contact"),
            Property::Text(0x3001, u"P" + n),
            Property::Text(0x8083, u"p" + n + u"@x.org", true),
        };
        main.Messages.push_back(std::move(m));
    }
    store.Top.Folders.push_back(std::move(main));
    pstwriter::WritePstFile(store, p);
}

// Written by a child process, so that the fixture's hundreds of megabytes of freed
// memory do not stay in this process.
std::string Written(const std::string& name, void (*write)(const std::string&)) {
    std::string p = (std::filesystem::temp_directory_path() / name).string();
    pid_t pid = fork();
    if (pid == 0) {
        try {
            write(p);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
    return p;
}

const std::string& MailStorePath(std::int64_t mails) {
    if (mails == 0) {
        static const std::string alone =
            Written("kvx-pst-bench-mail-0.pst", [](const std::string& p) { WriteMailStore(p, 0); });
        return alone;
    }
    static const std::string many =
        Written("kvx-pst-bench-mail-many.pst", [](const std::string& p) { WriteMailStore(p, kMails); });
    return many;
}

const std::string& StorePath(std::int64_t contacts) {
    if (contacts == kManyContacts) {
        static const std::string many = Written("kvx-pst-bench-100000.pst", WriteManyStore);
        return many;
    }
    static const std::string path = Written("kvx-pst-bench-10000.pst", WriteStore);
    return path;
}

double ChildCpuSeconds(bool system = false) {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    const timeval& t = system ? u.ru_stime : u.ru_utime;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

void BM_DataFileBackend(benchmark::State& state) {
    const std::string& path = StorePath(state.range(0));
    const double childBefore = ChildCpuSeconds(), childSystemBefore = ChildCpuSeconds(true);
    for (auto _ : state) {
        try {
            auto app = outlook::pst::MakePstApplication({path});
            app->Connect();
            auto roots = app->Session()->Folders();
            benchmark::DoNotOptimize(ReadEveryContactText(*roots));
        } catch (const std::exception& e) {
            // A store the backend gives up on is a result of the run, not the end of it.
            state.SkipWithError(e.what());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // The reading process's CPU time, which the benchmark's own CPU column leaves out.
    const auto perIteration = [&](double seconds) {
        return benchmark::Counter(seconds * 1000 / static_cast<double>(state.iterations()));
    };
    state.counters["child_user_ms"] = perIteration(ChildCpuSeconds() - childBefore);
    state.counters["child_sys_ms"] = perIteration(ChildCpuSeconds(true) - childSystemBefore);
}
// Medians of several repetitions, all in one run of the program, so that the ratios
// between the benchmarks hold for one state of the machine.
// Runs long enough to be timed one at a time, three times over, in wall-clock time.
void ThreeLongRuns(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
}

void Sizes(benchmark::internal::Benchmark* b) {
    ThreeLongRuns(b->Arg(kContacts)->Arg(kManyContacts));
}

// The store of contacts alone and the one beside many mails.
void BesideMails(benchmark::internal::Benchmark* b) {
    ThreeLongRuns(b->Arg(0)->Arg(kMails));
}
BENCHMARK(BM_DataFileBackend)->Apply(Sizes);

// The reading alone, without the child process and the hand-over.
void BM_ReadStoreInProcess(benchmark::State& state) {
    const std::string& path = StorePath(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(outlook::pst::ReadStore(path).size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadStoreInProcess)->Apply(Sizes);

// The same reads as plain libpff calls: every property looked up by its tag or LID.
std::size_t ReadString(libpff_record_set_t* set, std::uint32_t id, std::uint8_t flags, std::u16string& buffer) {
    libpff_record_entry_t* entry = nullptr;
    if (libpff_record_set_get_entry_by_type(set, id, 0, &entry, flags | LIBPFF_ENTRY_VALUE_FLAG_MATCH_ANY_VALUE_TYPE,
                                            nullptr) != 1)
        return 0;
    std::size_t size = 0;
    std::size_t n = 0;
    if (libpff_record_entry_get_data_size(entry, &size, nullptr) == 1 && size > 0) {
        buffer.resize(size / 2 + 1);
        if (libpff_record_entry_get_data(entry, reinterpret_cast<std::uint8_t*>(buffer.data()), size, nullptr) == 1)
            n = size / 2;
    }
    libpff_record_entry_free(&entry, nullptr);
    return n;
}

std::size_t WalkLibpff(libpff_item_t* folder) {
    std::size_t chars = 0;
    std::u16string buffer;
    libpff_record_set_t* folderSet = nullptr;
    bool contacts = false;
    if (libpff_item_get_record_set_by_index(folder, 0, &folderSet, nullptr) == 1) {
        contacts = ReadString(folderSet, 0x3613, LIBPFF_ENTRY_VALUE_FLAG_IGNORE_NAME_TO_ID_MAP, buffer) >= 11 &&
                   buffer.compare(0, 11, u"IPF.Contact") == 0;
        chars += ReadString(folderSet, 0x3001, LIBPFF_ENTRY_VALUE_FLAG_IGNORE_NAME_TO_ID_MAP, buffer);
        libpff_record_set_free(&folderSet, nullptr);
    }
    int messages = 0;
    if (contacts && libpff_folder_get_number_of_sub_messages(folder, &messages, nullptr) == 1) {
        for (int i = 0; i < messages; ++i) {
            libpff_item_t* message = nullptr;
            if (libpff_folder_get_sub_message(folder, i, &message, nullptr) != 1)
                continue;
            libpff_record_set_t* set = nullptr;
            if (libpff_item_get_record_set_by_index(message, 0, &set, nullptr) == 1) {
                if (ReadString(set, 0x001A, LIBPFF_ENTRY_VALUE_FLAG_IGNORE_NAME_TO_ID_MAP, buffer) >= 11)
                    for (int p = 0; p < outlook::kContactPropertyCount; ++p) {
                        auto where = outlook::pst::LocationOf(static_cast<outlook::ContactProperty>(p));
                        chars += ReadString(set, where.Id,
                                            where.Named ? 0 : LIBPFF_ENTRY_VALUE_FLAG_IGNORE_NAME_TO_ID_MAP, buffer);
                    }
                libpff_record_set_free(&set, nullptr);
            }
            libpff_item_free(&message, nullptr);
        }
    }
    int folders = 0;
    if (libpff_folder_get_number_of_sub_folders(folder, &folders, nullptr) == 1)
        for (int i = 0; i < folders; ++i) {
            libpff_item_t* sub = nullptr;
            if (libpff_folder_get_sub_folder(folder, i, &sub, nullptr) == 1) {
                chars += WalkLibpff(sub);
                libpff_item_free(&sub, nullptr);
            }
        }
    return chars;
}

void BM_BareLibpffLoop(benchmark::State& state) {
    const std::string& path = StorePath(state.range(0));
    for (auto _ : state) {
        libpff_file_t* file = nullptr;
        libpff_file_initialize(&file, nullptr);
        if (libpff_file_open(file, path.c_str(), LIBPFF_OPEN_READ, nullptr) != 1) {
            state.SkipWithError("libpff cannot open the store");
            break;
        }
        libpff_item_t* root = nullptr;
        if (libpff_file_get_root_folder(file, &root, nullptr) == 1) {
            benchmark::DoNotOptimize(WalkLibpff(root));
            libpff_item_free(&root, nullptr);
        }
        libpff_file_close(file, nullptr);
        libpff_file_free(&file, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BareLibpffLoop)->Apply(Sizes);

// 100 contacts alone (0) and beside the mails: the reading alone, in this process.
void BM_ReadStoreBesideMails(benchmark::State& state) {
    const std::string& path = MailStorePath(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(outlook::pst::ReadStore(path).size());
    state.SetItemsProcessed(state.iterations() * kMailContacts);
}
BENCHMARK(BM_ReadStoreBesideMails)->Apply(BesideMails);

// The same through the backend, as `kvx-import --list-folders` and `--print` reach them.
void BM_DataFileBackendBesideMails(benchmark::State& state) {
    const std::string& path = MailStorePath(state.range(0));
    for (auto _ : state) {
        auto app = outlook::pst::MakePstApplication({path});
        app->Connect();
        auto roots = app->Session()->Folders();
        benchmark::DoNotOptimize(ReadEveryContactText(*roots));
    }
    state.SetItemsProcessed(state.iterations() * kMailContacts);
}
BENCHMARK(BM_DataFileBackendBesideMails)->Apply(BesideMails);

// The reader program's peak memory on the store of many mails, as the system counts it
// for the process that ran it.
void BM_ReaderPeakMemory(benchmark::State& state) {
    const std::string& path = MailStorePath(kMails);
    long peakKb = 0;
    for (auto _ : state) {
        pid_t pid = fork();
        if (pid == 0) {
            if (std::freopen("/dev/null", "w", stdout) == nullptr)
                _exit(127);
            execl(KVX_PSTREAD, KVX_PSTREAD, "store", path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage u{};
        wait4(pid, &status, 0, &u);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the reader program failed");
            return;
        }
        peakKb = std::max(peakKb, u.ru_maxrss);
    }
    state.counters["peak_rss_mb"] = benchmark::Counter(static_cast<double>(peakKb) / 1024.0);
}
BENCHMARK(BM_ReaderPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The peer the targets name: Debian's readpst (pst-utils) writing the contacts of the file
// of mails (`-t c`) into a folder. Skipped where it is not installed.
void BM_ReadpstBesideMails(benchmark::State& state) {
    const std::string& path = MailStorePath(state.range(0));
    if (std::system("command -v readpst >/dev/null 2>&1") != 0) {
        state.SkipWithError("readpst (package pst-utils) is not installed");
        return;
    }
    const std::filesystem::path target = std::filesystem::temp_directory_path() / "kvx-pst-bench-readpst";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(target);
        std::filesystem::create_directories(target);
        state.ResumeTiming();
        int rc = std::system(("readpst -q -t c -o '" + target.string() + "' '" + path + "' >/dev/null 2>&1").c_str());
        if (rc != 0)
            state.SkipWithError("readpst failed");
    }
    std::filesystem::remove_all(target);
    state.SetItemsProcessed(state.iterations() * kMailContacts);
}
BENCHMARK(BM_ReadpstBesideMails)->Apply(BesideMails);

void BM_Pffexport(benchmark::State& state) {
    const std::string& path = StorePath(kContacts);
    if (std::system("command -v pffexport >/dev/null 2>&1") != 0) {
        state.SkipWithError("pffexport (package pff-tools) is not installed");
        return;
    }
    const std::string target = (std::filesystem::temp_directory_path() / "kvx-pst-bench-export").string();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(target + ".export");
        state.ResumeTiming();
        int rc = std::system(("pffexport -q -m all -t '" + target + "' '" + path + "' >/dev/null 2>&1").c_str());
        if (rc != 0)
            state.SkipWithError("pffexport failed");
    }
    std::filesystem::remove_all(target + ".export");
    state.SetItemsProcessed(state.iterations() * kContacts);
}
BENCHMARK(BM_Pffexport)->Apply(ThreeLongRuns);

} // namespace

BENCHMARK_MAIN();
