/*
 * Runs jobs one at a time on a worker thread. push() adds a job under the lock and wakes run(),
 * which takes the oldest and runs it unlocked; the destructor sets the stop flag, drops what waits
 * and joins the worker.
 */
#include "audio/sentence_queue.h"

#include <exception>

#include "rules/support/debug_log.h"

namespace glimmerfen::audio {

// The thread starts at once, so worker_ is declared last: the lock, queue and flags it reads exist
// by then.
SentenceQueue::SentenceQueue() : worker_([this] { run(); }) {}

SentenceQueue::~SentenceQueue() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        waiting_.clear();
    }
    changed_.notify_all();
    worker_.join();
}

void SentenceQueue::push(Job job) {
    {
        std::lock_guard guard(lock_);
        waiting_.push_back(std::move(job));
    }
    changed_.notify_all();
}

bool SentenceQueue::idle() const {
    std::lock_guard guard(lock_);
    return !busy_ && waiting_.empty();
}

void SentenceQueue::run() {
    std::unique_lock guard(lock_);
    for (;;) {
        changed_.wait(guard, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_) {
            return;
        }
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        busy_ = true;
        // Unlocked so that push() and idle() need not wait out a sentence. busy_ is set before
        // this, so idle() cannot report true between taking the job and running it.
        guard.unlock();
        // A sentence that fails is lost, not the ones after it.
        try {
            job();
        } catch (const std::exception& failure) {
            debug_log(std::string("Queued speech error: ") + failure.what());
        }
        guard.lock();
        busy_ = false;
    }
}

}  // namespace glimmerfen::audio
