/*
 * Lets concurrent callers share one write, with one of them acting as leader while the others wait
 * on a condition variable. A caller queues a pointer to its save, then leads if nobody else does,
 * and repeats until its save is marked written. The storage mutex is taken before the queue's,
 * never while the queue's is held.
 */
#include "storage/sqlite/save_queue.h"

#include <utility>

namespace glimmerfen::service {

save_queue::save_queue(save_queue_hooks hooks) : hooks_(std::move(hooks)) {}

void save_queue::submit(queued_save& save, std::mutex& storage_mutex,
                        const batch_writer& write_batch) {
    std::unique_lock queue_lock(mutex_);
    queued_.push_back(&save);
    if (hooks_.queued) {
        hooks_.queued(queued_.size());
    }
    while (!save.written) {
        if (leading_) {
            written_.wait(queue_lock);
        } else {
            lead(queue_lock, storage_mutex, write_batch);
        }
    }
    if (save.error) {
        std::rethrow_exception(save.error);
    }
}

// The queue's mutex is let go while the batch is written, so that the next saves can gather.
void save_queue::lead(std::unique_lock<std::mutex>& queue_lock, std::mutex& storage_mutex,
                      const batch_writer& write_batch) {
    leading_ = true;
    queue_lock.unlock();
    std::vector<queued_save*> batch;
    {
        std::lock_guard storage_lock(storage_mutex);
        if (hooks_.leading) {
            hooks_.leading();
        }
        queue_lock.lock();
        // Swapping only once the storage is held lets saves that arrived during the wait join this
        // batch.
        batch.swap(queued_);
        queue_lock.unlock();
        try {
            write_batch(batch);
        } catch (...) {
            for (auto* save : batch) {
                save->error = std::current_exception();
            }
        }
    }
    queue_lock.lock();
    // Marked under the queue's mutex, since a waiting caller may return and end its save's
    // lifetime once it sees this.
    for (auto* save : batch) {
        save->written = true;
    }
    leading_ = false;
    ++batches_;
    written_.notify_all();
}

std::uint64_t save_queue::batches() const {
    std::lock_guard lock(mutex_);
    return batches_;
}

}  // namespace glimmerfen::service
