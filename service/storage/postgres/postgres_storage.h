#pragma once

#include <memory>
#include <string>

#include "storage/storage.h"

namespace glimmerfen::service {

class postgres_connection_pool;

// The storage on a PostgreSQL database, which several instances of the service may share. Each
// call is one transaction; where SQLite relied on its single writer, the rows a call reads before
// it writes are locked (FOR UPDATE) or the write itself is conditional, so two instances can
// never both accept one gift, spend one balance twice or take one gift time. Credentials come
// from libpq's environment (PGUSER, PGPASSWORD, PGPASSFILE), never from the URL.
class postgres_storage : public storage {
  public:
    enum class schema { create, require_existing };

    // Connects, and brings the schema to the newest version. With require_existing a database
    // the service never served is refused (std::runtime_error) rather than given tables, so that
    // an operator command with a mistyped address changes nothing.
    explicit postgres_storage(const std::string& url, schema wanted = schema::create);
    ~postgres_storage() override;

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

    // The accounts restricted now, for the restriction watch.
    std::vector<std::int64_t> restricted_accounts();

  private:
    std::unique_ptr<postgres_connection_pool> pool_;
};

// The notification channel on which set_restriction tells running instances of a change.
inline constexpr const char* RESTRICTION_CHANNEL = "glimmerfen_restrictions";
// The channel on which a logout, or a login that ends an account's oldest session, tells running
// instances which account lost sessions (the account id as the payload). The statements spell
// the same name.
inline constexpr const char* SESSION_CHANNEL = "glimmerfen_sessions";

}  // namespace glimmerfen::service
