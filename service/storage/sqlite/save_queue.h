#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "storage/storage.h"

namespace glimmerfen::service {

// A save waiting for the commit that holds it. The thread that wrote its batch sets `error` when
// this save, or the whole batch, failed.
struct queued_save {
    std::int64_t account_id = 0;
    const new_save* save = nullptr;
    std::int64_t now = 0;
    std::exception_ptr error;
    bool written = false;
};

// Seams for tests, so that they can make batches form without depending on timing.
struct save_queue_hooks {
    // After a save joined the queue, with the number of saves queued then.
    std::function<void(std::size_t queued)> queued;
    // On the leader's thread, holding the storage, just before it takes the queue.
    std::function<void()> leading;
};

// Group commit: saves that arrive while a batch is being written wait together, and the first of
// them to lead takes the storage, then every save queued by then, and writes them as one batch
// (one transaction, one disk sync). Each caller returns only once the batch holding its save was
// written, so an acknowledged save is as durable as before; a save waits for at most the batch
// under way and its own.
class save_queue {
  public:
    using batch_writer = std::function<void(const std::vector<queued_save*>& batch)>;

    explicit save_queue(save_queue_hooks hooks = {});

    // Returns once `save` was written; rethrows its error. `write_batch` runs on the leader's
    // thread with `storage_mutex` held and the batch in arrival order; it records each save's own
    // failure in the save, and what it throws fails every save of the batch.
    void submit(queued_save& save, std::mutex& storage_mutex, const batch_writer& write_batch);

    // Batches written so far.
    std::uint64_t batches() const;

  private:
    void lead(std::unique_lock<std::mutex>& queue_lock, std::mutex& storage_mutex,
              const batch_writer& write_batch);

    save_queue_hooks hooks_;
    mutable std::mutex mutex_;
    std::condition_variable written_;
    std::vector<queued_save*> queued_;
    bool leading_ = false;
    std::uint64_t batches_ = 0;
};

}  // namespace glimmerfen::service
