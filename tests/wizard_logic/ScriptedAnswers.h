// Answers for the wizard's modal windows, queued by a test before the windows open; the
// in-memory view and the scripted dialogs of both windows take theirs from here.
#pragma once

#include "wizard/logic/WizardView.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>

namespace kvxtest {

template <typename Answer> class ScriptedAnswers : public std::deque<Answer> {
public:
    // The next answer; a window that opens with none queued fails the test and gets the
    // fallback.
    Answer Take(const std::string& what, Answer fallback = Answer{}) {
        if (this->empty()) {
            ADD_FAILURE() << "unscripted " << what;
            return fallback;
        }
        Answer answer = std::move(this->front());
        this->pop_front();
        return answer;
    }
};

// A message box: one with only OK answers itself, a question takes the next queued answer.
inline wizard::ModalResult AnswerMessageBox(ScriptedAnswers<wizard::ModalResult>& yesNo, wizard::MsgButtons buttons,
                                            const std::string& text) {
    if (buttons == wizard::MsgButtons::Ok)
        return wizard::ModalResult::Ok;
    return yesNo.Take("question: " + text, wizard::ModalResult::No);
}

} // namespace kvxtest
