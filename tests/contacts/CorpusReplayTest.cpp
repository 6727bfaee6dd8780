// The fuzz target's seed corpus, replayed through the same check in the normal build.
#include "CorpusReplay.h"
#include "ReaderCheck.h"

#include <gtest/gtest.h>

TEST(FuzzCorpus, EverySeedKeepsTheReaderProperty) {
    fuzztest::ReplayCorpus(KVX_FUZZ_CORPUS_DIR, CheckReader);
}
