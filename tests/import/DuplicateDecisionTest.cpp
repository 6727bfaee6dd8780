#include "import/DuplicateDecision.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace import {
namespace {

TEST(DecideOnDuplicate, Table) {
    struct Row {
        int Remembered;
        std::vector<OverwriteQuestion::Answer> Answers; // empty: no question expected
        DuplicateAction Expected;
        int RememberedAfter;
        bool CancelledAfter;
    };
    const Row rows[] = {
        {mrYes, {}, DuplicateAction::Overwrite, mrYes, false},
        {mrNo, {}, DuplicateAction::Skip, mrNo, false},
        {mrNone, {{mrYes, false}}, DuplicateAction::Overwrite, mrNone, false},
        {mrNone, {{mrNo, false}}, DuplicateAction::Skip, mrNone, false},
        {mrNone, {{mrYes, true}}, DuplicateAction::Overwrite, mrYes, false},
        {mrNone, {{mrNo, true}}, DuplicateAction::Skip, mrNo, false},
        {mrNone, {{mrCancel, false}}, DuplicateAction::Cancel, mrNone, true},
        {mrNone, {{mrCancel, true}}, DuplicateAction::Cancel, mrNone, true}, // Cancel is never remembered
    };
    for (const auto& row : rows) {
        ImportState state;
        state.RememberedAnswer = row.Remembered;
        ScriptedQuestion question(row.Answers);
        EXPECT_EQ(DecideOnDuplicate("Ann \xC9", state, question), row.Expected);
        EXPECT_EQ(state.RememberedAnswer, row.RememberedAfter);
        EXPECT_EQ(state.ImportCancelled, row.CancelledAfter);
        const auto expectedAsked = row.Answers.empty()
                                       ? std::vector<std::string>{}
                                       : std::vector<std::string>{"The contact Ann \xC9 already exists."};
        EXPECT_EQ(question.Asked, expectedAsked);
    }
}

} // namespace
} // namespace import
