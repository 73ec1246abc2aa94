#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

namespace glimmerfen {

// Hands a function to the main thread, to run there later (the toolkit's CallAfter); callable
// from any thread.
using PostToMainThread = std::function<void(std::function<void()>)>;

// Work that runs on a thread of its own while the main thread goes on (the slow parts of the
// start: the service, the audio device), whose result the main thread takes up once it is there.
// It runs from start(); the result reaches `deliver` on the main thread through `post`. A task
// destroyed first asks the work to stop, waits for it, and destroys a result nobody took.
template <class Result>
class BackgroundTask {
  public:
    // `work` must not throw; it should return soon once its stop token asks it to.
    using Work = std::function<Result(std::stop_token)>;
    using Deliver = std::function<void(Result)>;

    BackgroundTask(Work work, PostToMainThread post, Deliver deliver)
        : handoff_(std::make_shared<Handoff>()),
          work_(std::move(work)),
          post_(std::move(post)),
          deliver_(std::move(deliver)) {
        handoff_->owner = this;
    }

    // Once only; later calls do nothing.
    void start() {
        if (started_) {
            return;
        }
        started_ = true;
        thread_ = std::jthread([handoff = handoff_, work = std::move(work_),
                                post = std::move(post_)](std::stop_token stop) {
            Result result = work(stop);
            {
                std::lock_guard lock(handoff->lock);
                handoff->result.emplace(std::move(result));
            }
            post([handoff] {
                if (handoff->owner) {
                    handoff->owner->take_result();
                }
            });
        });
    }

    ~BackgroundTask() {
        handoff_->owner = nullptr;
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
        // Destroyed here, on the main thread, rather than whenever the posted call is let go.
        std::lock_guard lock(handoff_->lock);
        handoff_->result.reset();
    }

    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    bool started() const { return started_; }
    // True once `deliver` has been given the result.
    bool delivered() const { return delivered_; }

  private:
    // Shared with the thread and the posted call, which may outlive the task. `owner` is read
    // and written on the main thread only.
    struct Handoff {
        std::mutex lock;
        std::optional<Result> result;
        BackgroundTask* owner = nullptr;
    };

    void take_result() {
        std::optional<Result> result;
        {
            std::lock_guard lock(handoff_->lock);
            result.swap(handoff_->result);
        }
        if (result && !delivered_) {
            delivered_ = true;
            deliver_(std::move(*result));
        }
    }

    std::shared_ptr<Handoff> handoff_;
    Work work_;
    PostToMainThread post_;
    Deliver deliver_;
    bool started_ = false;
    bool delivered_ = false;
    std::jthread thread_;
};

}  // namespace glimmerfen
