#include "wizard/logic/WorkBeside.h"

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

WindowThread::WindowThread(Poster post) : post_(std::move(post)), thread_(std::this_thread::get_id()) {}

} // namespace wizard
