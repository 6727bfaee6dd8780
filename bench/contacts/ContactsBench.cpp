// Reading, writing and memory of the contacts document on a file of 100,000 contacts in
// the shape that the import writes, measured against pugixml in the same run.
#include "contacts/XmlDocument.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <string_view>

#include <malloc.h>

// While the memory is measured, every allocation of the process is counted, so the bytes a
// document holds can be read off as the difference before and after it is built. The
// counting is off for the rates: pugixml takes its memory in a few large pages through its
// own hooks, the document in many small blocks through operator new, and the hook's cost
// would be charged to the document alone.
namespace {
std::atomic<long long> gLiveBytes{0};
std::atomic<bool> gCounting{false};
} // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    if (gCounting.load(std::memory_order_relaxed))
        gLiveBytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}
namespace {
void Release(void* p) noexcept {
    if (p != nullptr && gCounting.load(std::memory_order_relaxed))
        gLiveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
} // namespace
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}

namespace {

constexpr int kContacts = 100000;

const char* const kFirst[] = {"Ann", "Zoe", "Peter", "Margaret", "Jean-Luc", "Oskar", "Beatrice", "Ravi"};
const char* const kLast[] = {"Lee", "O'Hara", "Smith", "Johansson", "Nakamura", "Schmidt", "Okafor", "Dubois"};
const char* const kStreets[] = {"Mill Road", "Quay Street", "High Street", "Rue de la Paix", "Elm Avenue"};
const char* const kTowns[] = {"Springfield", "Lyon", "Bristol", "Hamburg", "Riverside", "Kingston"};

// The bytes the import would write for kContacts contacts. Built as text, not as a
// document, so that the memory measurement below starts from an untouched node pool.
std::string GenerateFile() {
    std::mt19937 random(42);
    auto pick = [&](const auto& list) { return std::string(list[random() % std::size(list)]); };
    auto digits = [&] {
        std::string phone;
        for (int i = 0; i < 5; ++i) {
            if (i > 0)
                phone += ' ';
            phone += std::to_string(10 + random() % 90);
        }
        return phone;
    };
    contacts::XmlDocument escaper;
    auto text = [&](const std::string& value) { return escaper.EncodeText(value); };
    std::string file = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<contacts>\r\n";
    for (int i = 0; i < kContacts; ++i) {
        const std::string first = pick(kFirst);
        const std::string last = pick(kLast);
        const std::string name = text(first + " " + last);
        const std::string address = (i % 2 ? "[home] " : "[work] ") + std::to_string(1 + random() % 200) + " " +
                                    pick(kStreets) + " " + pick(kTowns);
        file += "    <contact>\r\n";
        file += "        <name>" + name + "</name>\r\n";
        file += "        <email name=\"" + name + "\">" +
                text(first + "." + last + std::to_string(i) + "@example.com") + "</email>\r\n";
        file += "        <address>" + text(address) + "</address>\r\n";
        file += "        <phone name=\"Home\">" + digits() + "</phone>\r\n";
        file += "        <phone name=\"Mobile\">" + digits() + "</phone>\r\n";
        file += "    </contact>\r\n";
    }
    file += "</contacts>\r\n";
    return file;
}

const std::string& File() {
    static const std::string file = GenerateFile();
    return file;
}

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// Sinks that only count, so that a save's rate is the writer's and not the memory's.
struct CountingWriter : pugi::xml_writer {
    std::size_t bytes = 0;
    void write(const void*, size_t size) override { bytes += size; }
};
struct CountingSink : contacts::ByteSink {
    std::size_t bytes = 0;
    void Write(const char*, std::size_t size) override { bytes += size; }
};

void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(File().size()));
    state.counters["file_MB"] = static_cast<double>(File().size()) / 1e6;
}

void Read_Document(benchmark::State& state) {
    for (auto _ : state) {
        auto document = std::make_unique<contacts::XmlDocument>();
        document->ReadDocument(File());
        benchmark::DoNotOptimize(document->Root().ChildCount());
        state.PauseTiming(); // freeing is not reading
        document.reset();
        state.ResumeTiming();
    }
    SetBytes(state);
}

void Read_Pugixml(benchmark::State& state) {
    for (auto _ : state) {
        auto document = std::make_unique<pugi::xml_document>();
        pugi::xml_parse_result result = document->load_buffer(File().data(), File().size());
        if (!result)
            state.SkipWithError("pugixml failed");
        benchmark::DoNotOptimize(document->first_child());
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    SetBytes(state);
}

void Write_Document(benchmark::State& state) {
    contacts::XmlDocument document;
    document.SetIndentString("    ");
    document.ReadDocument(File());
    for (auto _ : state) {
        CountingSink sink;
        document.WriteDocument(sink);
        if (sink.bytes != File().size())
            state.SkipWithError("written bytes differ from the file");
        benchmark::DoNotOptimize(sink.bytes);
    }
    SetBytes(state);
}

void WriteToString_Document(benchmark::State& state) {
    contacts::XmlDocument document;
    document.SetIndentString("    ");
    document.ReadDocument(File());
    for (auto _ : state) {
        std::string out = document.WriteDocumentToString();
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state);
}

void Write_Pugixml(benchmark::State& state) {
    pugi::xml_document document;
    document.load_buffer(File().data(), File().size());
    for (auto _ : state) {
        CountingWriter writer;
        document.save(writer, "    ", pugi::format_default, pugi::encoding_latin1);
        benchmark::DoNotOptimize(writer.bytes);
    }
    SetBytes(state);
}

void WriteToString_Pugixml(benchmark::State& state) {
    pugi::xml_document document;
    document.load_buffer(File().data(), File().size());
    for (auto _ : state) {
        StringWriter writer;
        document.save(writer, "    ", pugi::format_default, pugi::encoding_latin1);
        benchmark::DoNotOptimize(writer.out.data());
    }
    SetBytes(state);
}

// Reading must stay linear whatever the text holds: 3 MB of references that never end
// ("&#a") against 3 MB of entities that never end ("&am"). Each is read as the value of
// one element and as one attribute value; the two rates should be close.
std::string Unended(std::string_view piece) {
    constexpr std::size_t kSize = 3 * 1000 * 1000;
    std::string file = "<c a=\"";
    std::string run;
    run.reserve(kSize);
    while (run.size() + piece.size() <= kSize / 2)
        run.append(piece);
    file += run + "\">" + run + "</c>";
    return file;
}

void ReadUnended(benchmark::State& state, const std::string& file) {
    for (auto _ : state) {
        contacts::XmlDocument document;
        document.ReadDocument(file);
        benchmark::DoNotOptimize(document.Root().Value().size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}

void Decode_UnendedReferences(benchmark::State& state) {
    static const std::string file = Unended("&#a");
    ReadUnended(state, file);
}

void Decode_UnendedEntities(benchmark::State& state) {
    static const std::string file = Unended("&am");
    ReadUnended(state, file);
}

// Bytes held by one loaded document: its pool blocks plus what it took from operator new
// (malloc's usable sizes, so its rounding counts too). The heap's own growth (mallinfo2)
// is also shown; it is exact only on the first load, while the pool is still empty.
// pugixml's allocations are counted through its allocation hooks; its document keeps a
// copy of the file.
std::atomic<long long> gPugiBytes{0};
void* PugiAllocate(size_t size) {
    void* p = std::malloc(size);
    if (p != nullptr)
        gPugiBytes += static_cast<long long>(malloc_usable_size(p));
    return p;
}
void PugiRelease(void* p) {
    if (p != nullptr)
        gPugiBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}

void Memory(benchmark::State& state) {
    const double fileSize = static_cast<double>(File().size());
    double document = 0;
    double pugi = 0;
    double heap = 0;
    for (auto _ : state) {
        gCounting = true;
        const long long before = gLiveBytes.load();
        const std::ptrdiff_t poolBefore = contacts::LiveBytes();
        const auto heapBefore = mallinfo2();
        {
            auto* loaded = new contacts::XmlDocument;
            loaded->ReadDocument(File());
            document = static_cast<double>(gLiveBytes.load() - before) +
                       static_cast<double>(contacts::LiveBytes() - poolBefore);
            const auto heapAfter = mallinfo2();
            heap = static_cast<double>(heapAfter.uordblks + heapAfter.hblkhd) -
                   static_cast<double>(heapBefore.uordblks + heapBefore.hblkhd);
            gCounting = false;
            delete loaded;
        }
        const long long pugiBefore = gPugiBytes.load();
        {
            pugi::xml_document loaded;
            loaded.load_buffer(File().data(), File().size());
            pugi = static_cast<double>(gPugiBytes.load() - pugiBefore);
        }
    }
    state.counters["document_x_file"] = document / fileSize;
    state.counters["heap_growth_x_file"] = heap / fileSize;
    state.counters["pugixml_x_file"] = pugi / fileSize;
}

} // namespace

BENCHMARK(Memory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Read_Document)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Read_Pugixml)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Write_Document)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Write_Pugixml)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(WriteToString_Document)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(WriteToString_Pugixml)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Decode_UnendedReferences)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Decode_UnendedEntities)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Fresh pages cost this machine dearly, so freed memory is kept in the heap for the next
// iteration, for both libraries alike; what is measured is then the parsing and writing.
int main(int argc, char** argv) {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    pugi::set_memory_management_functions(PugiAllocate, PugiRelease);
    File();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
