#include "leaderboard/redis_ranking.h"

#include <hiredis/hiredis.h>
#include <sodium.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

namespace glimmerfen::service {

namespace {

// KEYS: set, lock, dirty. ARGV: count, account id. Never creates the set on its own: a set with
// one member would hide that every other player is missing.
constexpr const char* PLACE_SCRIPT = R"lua(
if redis.call('EXISTS', KEYS[1]) == 1 then
    redis.call('ZADD', KEYS[1], ARGV[1], ARGV[2])
    return 1
end
if redis.call('EXISTS', KEYS[2]) == 1 then
    redis.call('SADD', KEYS[3], ARGV[2])
    return 2
end
return 0
)lua";

// KEYS: set. ARGV: count, account id, 1 to create a missing set. Players tied on a count share a
// place, so the position counts the strictly higher scores (ZCOUNT) rather than taking the
// member's own ZREVRANK, which would order ties by account id. One script: atomic, one trip.
constexpr const char* STANDING_SCRIPT = R"lua(
if ARGV[3] ~= '1' and redis.call('EXISTS', KEYS[1]) == 0 then
    return {0}
end
local mine = redis.call('ZSCORE', KEYS[1], ARGV[2])
if not mine or tonumber(mine) ~= tonumber(ARGV[1]) then
    redis.call('ZADD', KEYS[1], ARGV[1], ARGV[2])
end
local above = redis.call('ZCOUNT', KEYS[1], '(' .. ARGV[1], '+inf')
local higher = redis.call('ZRANGEBYSCORE', KEYS[1], '(' .. ARGV[1], '+inf', 'WITHSCORES', 'LIMIT', 0, 1)
return {1, above, redis.call('ZCARD', KEYS[1]), higher[2] or ''}
)lua";

// KEYS: lock. ARGV: token. Only the holder releases it.
constexpr const char* RELEASE_SCRIPT = R"lua(
if redis.call('GET', KEYS[1]) == ARGV[1] then
    return redis.call('DEL', KEYS[1])
end
return 0
)lua";

constexpr std::size_t MEMBERS_PER_COMMAND = 1000;
constexpr std::chrono::seconds REBUILD_TIMEOUT{30};
constexpr std::size_t COMMANDS_IN_FLIGHT = 16;
// The rebuilder renews the lock as it goes, so a holder that died frees it within this time.
constexpr const char* LOCK_MILLISECONDS = "30000";
constexpr std::chrono::milliseconds PING_TIMEOUT{1000};

std::string random_token() {
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

std::int64_t whole_score(const std::string& text) {
    double value = std::strtod(text.c_str(), nullptr);
    if (!(value < 9223372036854775808.0)) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return value <= 0 ? 0 : static_cast<std::int64_t>(std::llround(value));
}

redis_reply eval(redis_connection& connection, const char* script,
                 std::vector<std::string> keys_and_args, std::size_t key_count) {
    std::vector<std::string> args{"EVAL", script, std::to_string(key_count)};
    args.insert(args.end(), std::make_move_iterator(keys_and_args.begin()),
                std::make_move_iterator(keys_and_args.end()));
    return connection.command(args);
}

}  // namespace

redis_ranking::redis_ranking(redis_settings settings, redis_ranking_keys names)
    : pool_(std::move(settings)), keys_(std::move(names)) {}

void redis_ranking::load(ranked_rows& rows) {
    rows_ = &rows;
    bool present = pool_.run([this](redis_connection& connection) {
        return integer_of(*connection.command({"EXISTS", keys_.set})) == 1;
    });
    if (!present) {
        rebuild(false);
    }
}

void redis_ranking::place(std::int64_t account_id, std::int64_t bubbles,
                          std::optional<std::int64_t>) {
    auto place_once = [&] {
        return pool_.run([&](redis_connection& connection) {
            return integer_of(*eval(connection, PLACE_SCRIPT,
                                    {keys_.set, keys_.lock, keys_.dirty, std::to_string(bubbles),
                                     std::to_string(account_id)},
                                    3));
        });
    };
    // The row is stored already, so a rebuild started now ranks it.
    if (place_once() == 0 && rebuild(true) == rebuild_outcome::built_elsewhere) {
        place_once();
    }
}

void redis_ranking::remove(std::int64_t account_id, std::int64_t) {
    pool_.run([&](redis_connection& connection) {
        return connection.command({"ZREM", keys_.set, std::to_string(account_id)});
    });
}

standing redis_ranking::standing_of(std::int64_t account_id, std::int64_t bubbles) {
    auto ask = [&](bool create) {
        return pool_.run([&](redis_connection& connection) {
            return eval(connection, STANDING_SCRIPT,
                        {keys_.set, std::to_string(bubbles), std::to_string(account_id),
                         create ? "1" : "0"},
                        1);
        });
    };
    auto answer = ask(false);
    if (integer_of(*answer->element[0]) == 0) {
        rebuild(true);
        answer = ask(true);
    }
    if (answer->type != REDIS_REPLY_ARRAY || answer->elements != 4) {
        throw redis_error("Redis answered the position in an unknown form");
    }
    standing result;
    result.above = integer_of(*answer->element[1]);
    result.total = integer_of(*answer->element[2]);
    auto next = text_of(*answer->element[3]);
    if (!next.empty()) {
        result.next_above = whole_score(next);
    }
    return result;
}

void redis_ranking::ping() {
    auto settings = pool_.settings();
    settings.timeout = PING_TIMEOUT;
    redis_connection connection(settings);
    connection.command({"PING"});
}

redis_ranking::rebuild_outcome redis_ranking::rebuild(bool wait_for_others) {
    if (rows_ == nullptr) {
        throw redis_error("the leaderboard was used before it was loaded");
    }
    // Its own connection, patient enough for a busy Redis to take a thousand members at a time.
    auto settings = pool_.settings();
    settings.timeout = REBUILD_TIMEOUT;
    redis_connection connection(settings);
    auto token = random_token();
    auto locked = connection.command({"SET", keys_.lock, token, "NX", "PX", LOCK_MILLISECONDS});
    if (is_nil(*locked)) {
        if (wait_for_others && !wait_for_rebuild(connection)) {
            throw redis_error("the leaderboard is being rebuilt by another instance");
        }
        return rebuild_outcome::built_elsewhere;
    }
    auto temporary = keys_.set + ":rebuild:" + token;
    try {
        build(connection, temporary);
        auto filled = integer_of(*connection.command({"EXISTS", temporary})) == 1;
        if (filled) {
            connection.command({"RENAME", temporary, keys_.set});
        }
        eval(connection, RELEASE_SCRIPT, {keys_.lock, token}, 1);
        apply_dirty(connection);
        return filled ? rebuild_outcome::built : rebuild_outcome::nothing_to_rank;
    } catch (...) {
        // Best effort: a lock left behind expires, a stray key costs only memory.
        try {
            redis_connection cleanup(pool_.settings());
            cleanup.command({"DEL", temporary});
            eval(cleanup, RELEASE_SCRIPT, {keys_.lock, token}, 1);
        } catch (const redis_error&) {
        }
        throw;
    }
}

void redis_ranking::build(redis_connection& connection, const std::string& temporary) {
    connection.command({"DEL", temporary});
    std::vector<std::string> command{"ZADD", temporary};
    std::size_t in_flight = 0;
    auto send = [&] {
        connection.append(command);
        command.resize(2);
        if (++in_flight == COMMANDS_IN_FLIGHT) {
            connection.append({"PEXPIRE", keys_.lock, LOCK_MILLISECONDS});
            ++in_flight;
            for (; in_flight > 0; --in_flight) {
                connection.read_reply();
            }
        }
    };
    rows_->for_each([&](std::int64_t bubbles, std::int64_t account_id) {
        command.push_back(std::to_string(bubbles));
        command.push_back(std::to_string(account_id));
        if (command.size() == 2 + 2 * MEMBERS_PER_COMMAND) {
            send();
        }
    });
    if (command.size() > 2) {
        send();
    }
    for (; in_flight > 0; --in_flight) {
        connection.read_reply();
    }
}

// Submissions made while the set was missing were noted by account; their rows are read now,
// after the rename, so they carry the newest counts.
void redis_ranking::apply_dirty(redis_connection& connection) {
    connection.command({"MULTI"});
    connection.command({"SMEMBERS", keys_.dirty});
    connection.command({"DEL", keys_.dirty});
    auto noted = connection.command({"EXEC"});
    if (noted->type != REDIS_REPLY_ARRAY || noted->elements != 2) {
        return;
    }
    const auto& members = *noted->element[0];
    for (std::size_t i = 0; i < members.elements; ++i) {
        auto account_id = std::strtoll(text_of(*members.element[i]).c_str(), nullptr, 10);
        if (auto bubbles = rows_->bubbles_of(account_id)) {
            connection.command(
                {"ZADD", keys_.set, std::to_string(*bubbles), std::to_string(account_id)});
        }
    }
}

bool redis_ranking::wait_for_rebuild(redis_connection& connection) {
    auto deadline = std::chrono::steady_clock::now() + rebuild_wait_;
    while (std::chrono::steady_clock::now() < deadline) {
        if (integer_of(*connection.command({"EXISTS", keys_.lock})) == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace glimmerfen::service
