/*
 * Runs queued jobs in order on a pool of threads that grows under load and shrinks when idle.
 * mutex_ guards the queue, the thread map and the counters, and is released while a job runs. A
 * thread cannot join itself, so a leaving worker moves its handle to finished_, and the next
 * enqueue or shutdown joins it.
 */
#include "http/elastic_task_queue.h"

#include <algorithm>

namespace glimmerfen::service {

elastic_task_queue::elastic_task_queue(std::size_t kept, std::size_t most,
                                       std::chrono::milliseconds linger)
    : kept_(kept), most_(std::max(most, kept)), linger_(linger) {}

elastic_task_queue::~elastic_task_queue() {
    shutdown();
}

void elastic_task_queue::enqueue(std::function<void()> job) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Comes before the job is added and the counts are compared, because it releases the lock
    // while joining.
    join_finished(lock);
    jobs_.push_back(std::move(job));
    // idle_ still includes workers that were notified but have not woken yet, so it is compared
    // with the queue: one idle worker and two waiting jobs start another thread.
    if (jobs_.size() > idle_ && workers_.size() < most_ && !stopping_) {
        // The new thread first needs mutex_, held here, so it cannot look itself up in workers_
        // before it is entered.
        std::thread worker([this] { work(); });
        auto id = worker.get_id();
        workers_.emplace(id, std::move(worker));
    }
    lock.unlock();
    wake_.notify_one();
}

// Jobs still queued are run first. Must not be called from a job: it would wait for its own worker
// to leave. A second call finds no workers and returns.
void elastic_task_queue::shutdown() {
    std::unique_lock<std::mutex> lock(mutex_);
    stopping_ = true;
    lock.unlock();
    wake_.notify_all();
    lock.lock();
    // Workers leave once the queue is empty; each moves itself to finished_ on the way out.
    while (!workers_.empty()) {
        wake_.wait_for(lock, std::chrono::milliseconds(10));
    }
    join_finished(lock);
}

std::size_t elastic_task_queue::workers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return workers_.size();
}

void elastic_task_queue::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        ++idle_;
        bool woken = wake_.wait_for(lock, linger_, [this] { return !jobs_.empty() || stopping_; });
        --idle_;
        // With kept_ at 2, a third worker leaves after an idle linger_, while the last two go on
        // waiting until shutdown.
        if (jobs_.empty() && (stopping_ || (!woken && workers_.size() > kept_))) {
            break;
        }
        if (jobs_.empty()) {
            continue;
        }
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
    auto self = workers_.find(std::this_thread::get_id());
    finished_.push_back(std::move(self->second));
    workers_.erase(self);
    wake_.notify_all();
}

// A finished worker has let go of the lock for good, so joining it here cannot wait long.
void elastic_task_queue::join_finished(std::unique_lock<std::mutex>& lock) {
    auto done = std::move(finished_);
    finished_.clear();
    lock.unlock();
    for (auto& worker : done) {
        worker.join();
    }
    lock.lock();
}

}  // namespace glimmerfen::service
