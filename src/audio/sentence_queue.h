#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace glimmerfen::audio {

// Speaks sentences one after another on a thread of its own, in the order they were given, so
// that the window goes on answering keys while the game talks. Each sentence is a job that
// returns once it has been spoken (or cut short); a job reads nothing of the game's record.
class SentenceQueue {
  public:
    using Job = std::function<void()>;

    SentenceQueue();
    // Drops the sentences still waiting and waits for the one being spoken to end.
    ~SentenceQueue();
    SentenceQueue(const SentenceQueue&) = delete;
    SentenceQueue& operator=(const SentenceQueue&) = delete;

    void push(Job job);
    // True when no sentence is waiting or being spoken.
    bool idle() const;

  private:
    void run();

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Job> waiting_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace glimmerfen::audio
