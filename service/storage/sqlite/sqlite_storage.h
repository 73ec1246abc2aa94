#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "storage/save_versions.h"
#include "storage/sqlite/save_queue.h"
#include "storage/sqlite/sqlite_connection.h"
#include "storage/storage.h"

namespace glimmerfen::service {

// The storage on one SQLite file: WAL journal, synchronous=FULL so that an acknowledged write
// survives a crash or power loss, one connection shared by the server's threads under a mutex.
// Saves that arrive together are committed together (save_queue.h): the disk sync that makes a
// save durable is the dearest part of it, and one sync serves the whole batch.
class sqlite_storage : public storage {
  public:
    explicit sqlite_storage(const std::string& path, save_queue_hooks hooks = {});
    ~sqlite_storage() override;

    std::optional<account> find_account(const std::string& email) override;
    registration_outcome register_pending(const pending_account& pending) override;
    bool renew_code(std::int64_t account_id, const std::string& code_hash, std::int64_t now,
                    std::int64_t sent_before, int max_attempts) override;
    bool mark_verified(std::int64_t account_id, const std::string& code_hash, std::int64_t now,
                       int max_attempts) override;
    void allow_resend(const std::string& email) override;
    void count_failed_code(std::int64_t account_id, int max_attempts) override;
    bool set_restriction(const std::string& email,
                         const std::optional<restriction>& restricted) override;

    void add_session(const std::string& token_hash, std::int64_t account_id, std::int64_t now,
                     const session_rules& rules) override;
    std::optional<live_session> account_for_session(const std::string& token_hash, std::int64_t now,
                                                    const session_rules& rules) override;
    void remove_session(const std::string& token_hash) override;
    void remove_expired_sessions(std::int64_t now, const session_rules& rules) override;

    void put_save(std::int64_t account_id, const new_save& save, std::int64_t now) override;
    std::optional<std::string> get_save(std::int64_t account_id) override;
    std::vector<save_version> save_versions(std::int64_t account_id) override;
    save_restore_result restore_save(std::int64_t account_id, std::int64_t version_id,
                                     std::int64_t now) override;

    std::optional<leaderboard_entry> get_leaderboard_entry(std::int64_t account_id) override;
    void put_leaderboard_entry(const leaderboard_entry& entry) override;
    void for_each_score(
        const std::function<void(std::int64_t bubbles, std::int64_t account_id)>& visit) override;
    std::int64_t account_count() override;
    void seed_players(const std::vector<seeded_player>& players, std::int64_t now) override;

    gift_send_result send_gift(const gift_request& request) override;
    gift_accepted accept_gift(std::int64_t account_id, std::int64_t timestamp,
                              const std::string& username, std::int64_t now) override;
    std::vector<pending_gift> pending_gifts(std::int64_t account_id) override;
    std::vector<found_player> search_players(const std::string& text, int limit) override;

    void ping() override;
    bool is_database_failure(const std::exception& error) const override;

    // Transactions that saves were written in so far, each holding one or more saves.
    std::uint64_t save_batches() const;

  private:
    struct statements;

    // Callers hold the mutex and a transaction. write_save keeps `replaced`, what read_save
    // answered in the same transaction, as a version.
    std::optional<stored_save> read_save(std::int64_t account_id);
    void write_save(std::int64_t account_id, const std::optional<stored_save>& replaced,
                    const new_save& save, std::int64_t now);
    std::int64_t free_gift_time(std::int64_t to_account_id, std::int64_t from_ms);
    // Hold the mutex. write_batch writes queued saves in one transaction when none fails, else
    // each in its own; write_together answers whether the batch committed, and write_alone
    // records a save's failure in it.
    void write_batch(const std::vector<queued_save*>& batch);
    bool write_together(const std::vector<queued_save*>& batch);
    void write_alone(queued_save& save);

    std::mutex mutex_;
    sqlite_connection connection_;
    std::unique_ptr<statements> statements_;
    save_queue saves_;
};

}  // namespace glimmerfen::service
