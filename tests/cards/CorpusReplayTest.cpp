// The card readers' fuzz seeds, and whatever the fuzzers found and were fixed for, read
// through the fuzz targets' own check in every test run.
#include "CorpusReplay.h"
#include "CardCheck.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace {

TEST(CardCorpusReplay, EverySeedKeepsTheReadersProperty) {
    for (const auto& [format, folder] : {std::pair{CardFormat::VCard, KVX_CARD_CORPUS_DIR "/corpus-vcard"},
                                         std::pair{CardFormat::Csv, KVX_CARD_CORPUS_DIR "/corpus-csv"}}) {
        SCOPED_TRACE(folder);
        fuzztest::ReplayCorpus(folder, [format = format](const std::uint8_t* data, std::size_t size) {
            return CheckCardReader(format, data, size);
        });
    }
}

} // namespace
