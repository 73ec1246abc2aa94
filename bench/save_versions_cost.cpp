// What keeping earlier saves costs: the database of N players who each hold one late-game save
// (about 5 kB), against the same players once each keeps the most versions the retention allows
// (the newest twenty and the last of each of the 29 days before), and again after a further week
// of saves, when pruning should hold the size. On SQLite the database file is measured (closed,
// so the write-ahead log is folded in; SQLite reuses the pages of deleted rows itself); on
// PostgreSQL the saves and save_versions relations with their TOAST and indexes, compacted by
// VACUUM FULL (the rows' own size: between autovacuum runs the tables also hold dead rows, which
// this run never lets autovacuum clear, so it compacts to measure). Beside the sizes, the time of a
// save that keeps a version against a plain overwrite of a save in one statement (what a save was
// before versions), the two taking turns through the month. Storage calls are told their time, so
// the month passes at once.
//
//   save_versions_cost [PLAYERS]        (default 100)
#include <sodium.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <pqxx/pqxx>

#include "late_game_record.h"
#include "postgres_server.h"
#include "storage/postgres/postgres_storage.h"
#include "storage/save_versions.h"
#include "storage/sqlite/sqlite_connection.h"
#include "storage/sqlite/sqlite_storage.h"

namespace {

namespace fs = std::filesystem;
using glimmerfen::service::storage;

constexpr std::int64_t NEW_YEAR = 1'767'225'600;  // 2026-01-01 00:00:00 UTC
constexpr std::int64_t HOUR = 3600;
constexpr std::int64_t DAY = 24 * HOUR;

std::string record_text(int player, int save) {
    auto record = glimmerfen::bench::late_game_record();
    record["bubbleCount"] = std::to_string(1'000'000'000 + 1000 * player + save);
    record["username"] = "Player " + std::to_string(player);
    return record.dump();
}

// Medians as well as means: other work on the machine stretches some saves far beyond the rest.
struct timed_saves {
    std::vector<double> seconds;

    void time(const std::function<void()>& save) {
        auto start = std::chrono::steady_clock::now();
        save();
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    double mean_ms() const {
        return seconds.empty() ? 0
                               : 1000 * std::accumulate(seconds.begin(), seconds.end(), 0.0) /
                                     static_cast<double>(seconds.size());
    }
    double median_ms() {
        if (seconds.empty()) {
            return 0;
        }
        auto middle = seconds.begin() + static_cast<std::ptrdiff_t>(seconds.size() / 2);
        std::nth_element(seconds.begin(), middle, seconds.end());
        return 1000 * *middle;
    }
};

// The save of account `id` overwritten in one statement, keeping nothing.
using plain_overwrite = std::function<void(std::int64_t id, const std::string& game_state)>;

struct save_times {
    timed_saves versioned;
    timed_saves plain;
};

struct save_run {
    int first_save = 0;
    int saves = 0;
    std::function<std::int64_t(int)> time_of;
};

// Each player saves at `run.time_of(n)` for n in [0, run.saves); with `overwrite`, a plain
// overwrite of the control account's save follows each.
void save_all(storage& store, const std::vector<std::int64_t>& ids, const save_run& run,
              save_times& times, std::int64_t control_id = 0,
              const plain_overwrite& overwrite = nullptr) {
    for (int n = 0; n < run.saves; ++n) {
        for (std::size_t player = 0; player < ids.size(); ++player) {
            auto text = record_text(static_cast<int>(player), run.first_save + n);
            times.versioned.time([&] { store.put_save(ids[player], text, run.time_of(n)); });
            if (overwrite) {
                times.plain.time([&] { overwrite(control_id, text); });
            }
        }
    }
}

std::vector<std::int64_t> add_players(storage& store, int players) {
    std::vector<glimmerfen::service::seeded_player> seeded;
    for (int i = 0; i < players; ++i) {
        seeded.push_back({"player-" + std::to_string(i) + "@cost.invalid", "Player", 0});
    }
    store.seed_players(seeded, NEW_YEAR);
    std::vector<std::int64_t> ids;
    for (const auto& player : seeded) {
        ids.push_back(store.find_account(player.email)->id);
    }
    return ids;
}

struct sizes {
    std::int64_t one_save = 0;
    std::int64_t full = 0;
    std::int64_t week_later = 0;
    std::size_t versions_kept = 0;
    save_times times;
};

// One database's way in: its storage, a plain overwrite beside it, and its size in bytes while
// neither is open.
struct database {
    std::function<std::unique_ptr<storage>()> open;
    std::function<plain_overwrite()> open_overwrite;
    std::function<std::int64_t()> measure;
};

// The control account, whose save only the plain overwrites write, has no versions; its one save
// is in every phase's figure alike.
sizes run_phases(int players, const database& db) {
    sizes result;
    std::vector<std::int64_t> ids;
    std::int64_t control_id = 0;
    save_times ignored;
    {
        auto store = db.open();
        ids = add_players(*store, players + 1);
        control_id = ids.back();
        ids.pop_back();
        save_all(*store, ids, {0, 1, [](int) { return NEW_YEAR; }}, ignored);
        store->put_save(control_id, record_text(players, 0), NEW_YEAR);
    }
    result.one_save = db.measure();
    {
        auto store = db.open();
        auto overwrite = db.open_overwrite();
        // A save at noon on each of days 1 to 29, then twenty-one on day 30.
        save_all(*store, ids, {1, 29, [](int n) { return NEW_YEAR + (n + 1) * DAY + 12 * HOUR; }},
                 result.times, control_id, overwrite);
        save_all(*store, ids,
                 {30, 21, [](int n) { return NEW_YEAR + 30 * DAY + 8 * HOUR + n * 600; }},
                 result.times, control_id, overwrite);
        result.versions_kept = store->save_versions(ids.front()).size();
    }
    result.full = db.measure();
    {
        auto store = db.open();
        // Five saves a day for a week.
        save_all(*store, ids,
                 {51, 35,
                  [](int n) { return NEW_YEAR + (31 + n / 5) * DAY + 9 * HOUR + (n % 5) * HOUR; }},
                 ignored);
    }
    result.week_later = db.measure();
    return result;
}

void report(const std::string& name, int players, sizes measured) {
    auto per_player = [&](std::int64_t bytes) { return static_cast<double>(bytes) / players; };
    auto added = per_player(measured.full - measured.one_save);
    std::cout << std::fixed << std::setprecision(0) << name << ", " << players << " players:\n"
              << "  one save each:                 " << per_player(measured.one_save)
              << " bytes a player\n"
              << "  with " << measured.versions_kept
              << " versions each:        " << per_player(measured.full) << " bytes a player (+"
              << added << ", " << added / static_cast<double>(measured.versions_kept)
              << " a version)\n"
              << "  a week of saves later:         " << per_player(measured.week_later)
              << " bytes a player\n"
              << std::setprecision(2) << "  a save keeping its version:    median "
              << measured.times.versioned.median_ms() << " ms, mean "
              << measured.times.versioned.mean_ms() << " ms\n"
              << "  a plain overwrite beside it:   median " << measured.times.plain.median_ms()
              << " ms, mean " << measured.times.plain.mean_ms() << " ms\n";
}

sizes measure_sqlite(int players) {
    using namespace glimmerfen::service;
    std::string pattern = (fs::temp_directory_path() / "glimmerfen-versions-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("no temporary folder");
    }
    fs::path folder = pattern;
    auto file = (folder / "glimmerfen.db").string();
    std::shared_ptr<sqlite_connection> control;
    std::shared_ptr<sqlite_statement> upsert;
    database db{
        [&] { return std::make_unique<sqlite_storage>(file); },
        [&]() -> plain_overwrite {
            // The storage's own settings: an acknowledged write is on disk.
            control = std::make_shared<sqlite_connection>(file);
            control->execute_script("PRAGMA synchronous = FULL; PRAGMA busy_timeout = 5000;");
            upsert = std::make_shared<sqlite_statement>(
                control->handle(),
                "INSERT INTO saves (account_id, game_state, updated_at) VALUES (?1, ?2, 0) "
                "ON CONFLICT(account_id) DO UPDATE SET game_state = excluded.game_state");
            return [statement = upsert](std::int64_t id, const std::string& text) {
                statement_use use(*statement);
                use->bind(1, id).bind(2, text);
                use->execute();
            };
        },
        [&] {
            upsert.reset();
            control.reset();
            return static_cast<std::int64_t>(fs::file_size(file));
        }};
    auto measured = run_phases(players, db);
    fs::remove_all(folder);
    return measured;
}

sizes measure_postgres(int players) {
    const auto& server = glimmerfen::testing::test_postgres();
    const std::string name = "save_versions_cost";
    server.drop_database(name);
    server.create_database(name);
    auto url = server.url(name);
    std::shared_ptr<pqxx::connection> control;
    database db{[&] { return std::make_unique<glimmerfen::service::postgres_storage>(url); },
                [&]() -> plain_overwrite {
                    control = std::make_shared<pqxx::connection>(url);
                    control->prepare("overwrite",
                                     "INSERT INTO saves (account_id, game_state, updated_at) "
                                     "VALUES ($1, $2, 0) ON CONFLICT (account_id) DO UPDATE "
                                     "SET game_state = excluded.game_state");
                    return [connection = control](std::int64_t id, const std::string& text) {
                        pqxx::nontransaction work(*connection);
                        work.exec_prepared("overwrite", id, text);
                    };
                },
                [&] {
                    control.reset();
                    pqxx::connection connection(url);
                    pqxx::nontransaction work(connection);
                    work.exec("VACUUM FULL saves, save_versions");
                    return work
                        .exec(
                            "SELECT pg_total_relation_size('saves') + "
                            "pg_total_relation_size('save_versions')")[0][0]
                        .as<std::int64_t>();
                }};
    auto measured = run_phases(players, db);
    server.drop_database(name);
    return measured;
}

}  // namespace

int main(int argc, char** argv) {
    if (sodium_init() < 0) {
        return 1;
    }
    int players = argc > 1 ? std::stoi(argv[1]) : 100;
    std::cout << "record: " << record_text(0, 0).size() << " bytes; retention: the newest "
              << glimmerfen::service::KEPT_NEWEST << " and each day's last for "
              << glimmerfen::service::KEPT_DAYS << " days\n";
    report("SQLite", players, measure_sqlite(players));
    report("PostgreSQL", players, measure_postgres(players));
    return 0;
}
