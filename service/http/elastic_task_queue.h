#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

namespace glimmerfen::service {

// The workers that serve connections, one connection each. A fixed pool lets a crowd of slow or
// idle clients occupy every worker while a player's call waits in the queue; this one starts
// another worker whenever none is free, up to `most`, and lets the extra ones go after they
// have idled for `linger`.
class elastic_task_queue final : public httplib::TaskQueue {
  public:
    elastic_task_queue(std::size_t kept, std::size_t most, std::chrono::milliseconds linger);
    ~elastic_task_queue() override;

    void enqueue(std::function<void()> job) override;
    void shutdown() override;

    std::size_t workers();

  private:
    void work();
    void join_finished(std::unique_lock<std::mutex>& lock);

    const std::size_t kept_;
    const std::size_t most_;
    const std::chrono::milliseconds linger_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::map<std::thread::id, std::thread> workers_;
    std::vector<std::thread> finished_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace glimmerfen::service
