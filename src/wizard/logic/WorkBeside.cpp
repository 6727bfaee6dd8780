#include "wizard/logic/WorkBeside.h"

#include <exception>

namespace wizard {

namespace {

class ThreadRunner : public WorkRunner {
public:
    explicit ThreadRunner(ThreadSetup setup) : thread_([this, setup = std::move(setup)] { Serve(setup); }) {}
    ~ThreadRunner() override {
        {
            std::lock_guard<std::mutex> hold(lock_);
            closing_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    bool Beside() const override { return true; }

    void Start(std::function<void()> work) override {
        {
            std::lock_guard<std::mutex> hold(lock_);
            queue_.push_back(std::move(work));
        }
        changed_.notify_all();
    }

    void Finish() override {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return queue_.empty() && !running_; });
    }

private:
    void Serve(const ThreadSetup& setup) {
        std::shared_ptr<void> held;
        if (setup)
            held = setup();
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            changed_.wait(hold, [this] { return closing_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            std::function<void()> work = std::move(queue_.front());
            queue_.pop_front();
            running_ = true;
            hold.unlock();
            // The work reports its own errors; one that escapes must not end the program.
            try {
                work();
            } catch (...) {
            }
            work = nullptr;
            hold.lock();
            running_ = false;
            changed_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;
    bool running_ = false;
    bool closing_ = false;
    std::thread thread_; // last: it starts serving once everything above exists
};

class InPlaceRunner : public WorkRunner {
public:
    bool Beside() const override { return false; }
    void Start(std::function<void()> work) override { work(); }
    void Finish() override {}
};

} // namespace

std::unique_ptr<WorkRunner> MakeThreadRunner(ThreadSetup setup) {
    return std::make_unique<ThreadRunner>(std::move(setup));
}

std::unique_ptr<WorkRunner> MakeInPlaceRunner() {
    return std::make_unique<InPlaceRunner>();
}

// How much of one turn of the window's event loop the work's tasks may take: well under
// the tenth of a second after which a window no longer feels as if it answers.
constexpr std::chrono::milliseconds kTurnForTasks{25};

struct WindowThread::Queue {
    explicit Queue(Poster post) : Post(std::move(post)) {}

    // On the window's thread: tasks until the turn is spent, then the rest at a later turn.
    static void Serve(const std::shared_ptr<Queue>& queue) {
        const auto until = std::chrono::steady_clock::now() + kTurnForTasks;
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard<std::mutex> hold(queue->Lock);
                if (queue->Tasks.empty()) {
                    queue->Scheduled = false;
                    return;
                }
                if (std::chrono::steady_clock::now() >= until)
                    break;
                task = std::move(queue->Tasks.front());
                queue->Tasks.pop_front();
            }
            // A task that throws still leaves the others to a later turn.
            struct Rest {
                const std::shared_ptr<Queue>& Of;
                ~Rest() {
                    if (std::uncaught_exceptions() > 0)
                        Of->Post([queue = Of] { Serve(queue); });
                }
            } rest{queue};
            task();
        }
        queue->Post([queue] { Serve(queue); });
    }

    const Poster Post;
    std::mutex Lock;
    std::deque<std::function<void()>> Tasks;
    // A Serve is on its way or running.
    bool Scheduled = false;
};

WindowThread::WindowThread(Poster post)
    : queue_(std::make_shared<Queue>(std::move(post))), thread_(std::this_thread::get_id()) {}

void WindowThread::Post(std::function<void()> task) const {
    {
        std::lock_guard<std::mutex> hold(queue_->Lock);
        queue_->Tasks.push_back(std::move(task));
        if (queue_->Scheduled)
            return;
        queue_->Scheduled = true;
    }
    queue_->Post([queue = queue_] { Queue::Serve(queue); });
}

} // namespace wizard
