// A fuzz target's seeds replayed in the normal test run: every file of the corpus folder
// goes through the target's own check, which must find nothing wrong.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fuzztest {

// `check(data, size)` returns what is wrong ("" for nothing); a folder without seeds fails.
template <typename Check> void ReplayCorpus(const std::filesystem::path& folder, Check check) {
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(check(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "");
        ++seeds;
    }
    EXPECT_GT(seeds, 0) << "no corpus at " << folder.string();
}

} // namespace fuzztest
