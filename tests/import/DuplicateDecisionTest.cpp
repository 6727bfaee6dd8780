#include "import/DuplicateDecision.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace importer {
namespace {

TEST(DuplicateMemory, Table) {
    using Remembered = std::optional<DuplicateAnswer>;
    struct Row {
        Remembered Before;                   // set by a first question answered with Apply for all
        std::vector<DuplicateReply> Answers; // empty: no question expected
        DuplicateAnswer Expected;
        Remembered After;
    };
    const Row rows[] = {
        {Yes, {}, DuplicateAnswer::Overwrite, Yes},
        {No, {}, DuplicateAnswer::Skip, No},
        {{}, {{Yes, false}}, DuplicateAnswer::Overwrite, {}},
        {{}, {{No, false}}, DuplicateAnswer::Skip, {}},
        {{}, {{Yes, true}}, DuplicateAnswer::Overwrite, Yes},
        {{}, {{No, true}}, DuplicateAnswer::Skip, No},
        {{}, {{Cancel, false}}, DuplicateAnswer::Cancel, {}},
        {{}, {{Cancel, true}}, DuplicateAnswer::Cancel, {}}, // Cancel is never remembered
    };
    for (const auto& row : rows) {
        DuplicateMemory memory;
        if (row.Before) {
            ScriptedSink first({{*row.Before, true}});
            memory.Decide("First", first);
        }
        ScriptedSink sink(row.Answers);
        EXPECT_EQ(memory.Decide("Ann \xC9", sink), row.Expected);
        EXPECT_EQ(memory.Remembered(), row.After);
        const auto expectedAsked = row.Answers.empty()
                                       ? std::vector<std::string>{}
                                       : std::vector<std::string>{"The contact Ann \xC9 already exists."};
        EXPECT_EQ(sink.Asked, expectedAsked);
    }
}

} // namespace
} // namespace importer
