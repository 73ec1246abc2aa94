#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "rules/support/background_task.h"

namespace glimmerfen::test {

// A start on a background thread that the test holds back until it lets go, and a main thread
// the test runs by hand: what the start posts waits until run_posted(). Nothing in it waits for
// a time, only for the other side.
template <class Result>
class HeldStart {
  public:
    explicit HeldStart(Result outcome) : outcome_(std::move(outcome)) {}

    // The start: holds until released, or until its task gives up on it.
    std::function<Result(std::stop_token)> work() {
        return [this](std::stop_token stop) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, stop, [this] { return released_; });
            abandoned_ = !released_;
            return std::move(*outcome_);
        };
    }

    PostToMainThread post() {
        return [this](std::function<void()> call) {
            std::lock_guard lock(mutex_);
            posted_.push_back(std::move(call));
            changed_.notify_all();
        };
    }

    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

    // Waits for the start to post, then runs what it posted, on this thread.
    void run_posted() {
        std::function<void()> call;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !posted_.empty(); });
            call = std::move(posted_.front());
            posted_.pop_front();
        }
        call();
    }

    // True when the start was given up before the test let it go.
    bool abandoned() {
        std::lock_guard lock(mutex_);
        return abandoned_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::optional<Result> outcome_;
    bool released_ = false;
    bool abandoned_ = false;
    std::deque<std::function<void()>> posted_;
};

}  // namespace glimmerfen::test
