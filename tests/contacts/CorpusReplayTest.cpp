// The fuzz target's seed corpus, replayed through the same check in the normal build.
#include "ReaderCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

TEST(FuzzCorpus, EverySeedKeepsTheReaderProperty) {
    int seeds = 0;
    for (const auto& entry : fs::directory_iterator(KVX_FUZZ_CORPUS_DIR)) {
        if (!entry.is_regular_file())
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(CheckReader(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "");
        ++seeds;
    }
    EXPECT_GT(seeds, 0) << "no corpus at " << KVX_FUZZ_CORPUS_DIR;
}
