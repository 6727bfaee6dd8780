// Work beside the window: the wizard's long steps (opening the data files, the import,
// the preview text, the save) run on a thread of their own, so that the window keeps
// painting and answering; what they have to tell or ask reaches the window's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace wizard {

// Where the long steps run, one after the other in the order given.
class WorkRunner {
public:
    virtual ~WorkRunner() = default;
    // False: the work runs at once on the caller's stack, and what it reports is shown at
    // once (for tests that click and look without an event loop).
    virtual bool Beside() const = 0;
    virtual void Start(std::function<void()> work) = 0;
    // Waits for every work given so far to end; the window is closing.
    virtual void Finish() = 0;
};

// Set-up that the work thread holds for its lifetime (the COM apartment on Windows, where
// every Outlook call is made from this one thread).
using ThreadSetup = std::function<std::shared_ptr<void>()>;

// One thread of its own.
std::unique_ptr<WorkRunner> MakeThreadRunner(ThreadSetup setup = {});
// In place.
std::unique_ptr<WorkRunner> MakeInPlaceRunner();

// The window's thread as the work sees it: it posts tasks there and asks questions there.
class WindowThread {
public:
    // Runs a task on the window's thread after the events already waiting there; safe to
    // call from any thread.
    using Poster = std::function<void(std::function<void()> task)>;

    // The calling thread is the window's.
    explicit WindowThread(Poster post);

    bool IsCurrent() const { return std::this_thread::get_id() == thread_; }
    // Tasks run in the order posted, from any thread. A window's toolkit may run every
    // event waiting at one turn of its loop, so the tasks go through a queue of our own
    // that gives each turn only so much of them; the window still paints and answers
    // between turns when the work posts faster than the window shows.
    void Post(std::function<void()> task) const;

    // The answer of question, asked on the window's thread. From another thread the
    // caller waits for it, unless stop is set first: then nothing, and a question not yet
    // shown is never shown.
    template <class Answer>
    std::optional<Answer> Ask(std::function<Answer()> question, const std::atomic<bool>* stop) const {
        if (IsCurrent())
            return question();
        struct Pending {
            std::mutex Lock;
            std::condition_variable Answered;
            std::optional<Answer> Value;
            bool Abandoned = false;
            bool Done = false;
        };
        auto pending = std::make_shared<Pending>();
        Post([pending, question = std::move(question)] {
            {
                std::lock_guard<std::mutex> hold(pending->Lock);
                if (pending->Abandoned)
                    return;
            }
            std::optional<Answer> value;
            try {
                value = question();
            } catch (...) {
                // A question that fails is taken as no answer.
            }
            std::lock_guard<std::mutex> hold(pending->Lock);
            pending->Value = std::move(value);
            pending->Done = true;
            pending->Answered.notify_all();
        });
        std::unique_lock<std::mutex> hold(pending->Lock);
        while (!pending->Done) {
            if (stop != nullptr && stop->load()) {
                pending->Abandoned = true;
                return std::nullopt;
            }
            pending->Answered.wait_for(hold, std::chrono::milliseconds(50));
        }
        return std::move(pending->Value);
    }

private:
    struct Queue;
    std::shared_ptr<Queue> queue_;
    std::thread::id thread_;
};

} // namespace wizard
