// The service through its real HTTP path on loopback: a save round trip, and the leaderboard
// position at a thousand and at a million players, on the embedded backend (SQLite, ranking in
// memory, one instance) and on the shared one (PostgreSQL and Redis, one and two instances);
// beside them, the ranking question asked of the in-memory index alone, of SQLite's index, and of
// Redis directly (ZREVRANK + ZCARD), and at the end the ratio of the service's position to
// Redis's own answer.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "bare_http_client.h"
#include "late_game_record.h"
#include "leaderboard/leaderboard.h"
#include "leaderboard/leaderboard_index.h"
#include "leaderboard/redis_connection.h"
#include "leaderboard/redis_ranking.h"
#include "postgres_server.h"
#include "redis_server.h"
#include "service_api.h"
#include "service_process.h"
#include "storage/postgres/postgres_storage.h"

namespace {

using namespace glimmerfen::testing;

const std::string PLAYER = "bench@example.com";
constexpr std::int64_t PLAYER_BUBBLES = 1'000'000;  // about the median of the seeded counts

std::string resident_memory(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return line;
        }
    }
    return "VmRSS unknown";
}

enum backend_kind : std::int64_t { SQLITE = 0, SHARED = 1 };

const std::string REDIS_SET = "glimmerfen:leaderboard";

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int redis_db_for(std::int64_t players) {
    return players <= 1000 ? 1 : 2;
}

std::string database_for(std::int64_t players) {
    return "bench_" + std::to_string(players);
}

// Services over a seeded store with one real player logged in: one SQLite data folder, or one
// PostgreSQL database and one Redis database that a second instance may join.
struct deployment {
    deployment(backend_kind backend, std::int64_t players) : backend(backend), players(players) {
        auto start = std::chrono::steady_clock::now();
        std::vector<std::string> seed{"seed-leaderboard", "--players", std::to_string(players)};
        if (backend == SHARED) {
            test_postgres().create_database(database_for(players));
            shared_redis().command({"FLUSHDB"}, redis_db_for(players));
            shared_args = {"--database", test_postgres().url(database_for(players)),
                           "--leaderboard", shared_redis().url(redis_db_for(players))};
            seed.insert(seed.end(), {"--database", test_postgres().url(database_for(players))});
        } else {
            seed.insert(seed.end(), {"--data-dir", (dir.path() / "data0").string()});
        }
        if (run_service_command(seed) != 0) {
            throw std::runtime_error("seeding failed");
        }
        auto seeded = seconds_since(start);
        std::cerr << players << " players on " << (backend == SHARED ? "PostgreSQL" : "SQLite")
                  << ": seeded in " << seeded << " s";
        if (backend == SHARED) {
            start = std::chrono::steady_clock::now();
            rebuild_ranking();
            std::cerr << ", Redis set built from the database in " << seconds_since(start) << " s"
                      << redis_memory();
        }
        start = std::chrono::steady_clock::now();
        add_instance();
        std::cerr << ", first service ready in " << seconds_since(start) << " s, service "
                  << resident_memory(instances[0]->pid()) << "\n";
        token = create_player(*instances[0], PLAYER, "Bench");
        post(*clients[0], "/prod/leaderboard",
             {{"userId", PLAYER},
              {"bubbles", PLAYER_BUBBLES},
              {"username", "Bench"},
              {"timestamp", 1700000000}},
             token);
    }

    // What the first instance would do at start on finding the set missing, done here so that
    // the time it takes is measured on its own (a loaded machine may need longer than the tests'
    // start-up wait).
    void rebuild_ranking() const {
        glimmerfen::service::postgres_storage store(test_postgres().url(database_for(players)));
        glimmerfen::service::redis_settings settings;
        settings.port = shared_redis().port();
        settings.db = redis_db_for(players);
        glimmerfen::service::leaderboard_service leaderboard(
            store, std::make_unique<glimmerfen::service::redis_ranking>(settings));
        leaderboard.load();
    }

    // What the sorted set takes in Redis, for the operator's sizing.
    std::string redis_memory() const {
        if (backend != SHARED) {
            return "";
        }
        glimmerfen::service::redis_settings settings;
        settings.port = shared_redis().port();
        settings.db = redis_db_for(players);
        settings.timeout = std::chrono::seconds(30);
        glimmerfen::service::redis_connection redis(settings);
        auto bytes =
            glimmerfen::service::integer_of(*redis.command({"MEMORY", "USAGE", REDIS_SET}));
        return ", Redis set " + std::to_string(bytes / 1024) + " KiB";
    }

    void add_instance() {
        auto data = dir.path() / ("data" + std::to_string(instances.size()));
        instances.push_back(std::make_unique<service_process>(data, shared_args));
        clients.push_back(std::make_unique<httplib::Client>(instances.back()->client()));
        clients.back()->set_keep_alive(true);
    }

    // The client for the next request when `count` instances take turns.
    httplib::Client& next_client(std::int64_t count) {
        while (static_cast<std::int64_t>(instances.size()) < count) {
            add_instance();
        }
        return *clients[static_cast<std::size_t>(turn++ % count)];
    }

    backend_kind backend;
    std::int64_t players;
    temp_dir dir;
    std::vector<std::string> shared_args;
    std::vector<std::unique_ptr<service_process>> instances;
    std::vector<std::unique_ptr<httplib::Client>> clients;
    std::string token;
    std::uint64_t turn = 0;
};

deployment& deployment_of(std::int64_t backend, std::int64_t players) {
    static std::map<std::pair<std::int64_t, std::int64_t>, std::unique_ptr<deployment>> made;
    auto& slot = made[{backend, players}];
    if (!slot) {
        slot = std::make_unique<deployment>(static_cast<backend_kind>(backend), players);
    }
    return *slot;
}

// Arguments: backend, players, instances. With two instances the requests alternate between
// them, and each save is read back through the instance that did not write it.
void BM_SaveRoundTrip(benchmark::State& state) {
    auto& setup = deployment_of(state.range(0), state.range(1));
    const json body{{"userId", PLAYER}, {"gameState", glimmerfen::bench::late_game_record()}};
    const auto text = body.dump();
    const auto path = with_user("/prod/save", PLAYER);
    for (auto _ : state) {
        auto stored = post_text(setup.next_client(state.range(2)), "/prod/save", text, setup.token);
        auto fetched = get(setup.next_client(state.range(2)), path, setup.token);
        if (stored.status != 200 || fetched.status != 200) {
            state.SkipWithError("the round trip failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 *
                            static_cast<std::int64_t>(text.size()));
    state.counters["save_bytes"] = static_cast<double>(text.size());
}

void BM_LeaderboardPosition(benchmark::State& state) {
    auto& setup = deployment_of(state.range(0), state.range(1));
    const auto path = with_user("/prod/leaderboard", PLAYER);
    const httplib::Headers headers{{"Authorization", "Bearer " + setup.token}};
    std::string last_text;
    for (auto _ : state) {
        // Only the status is looked at on the way, as the Redis client below looks at its
        // replies: parsing JSON here would count this client's work as the service's.
        auto answer = setup.next_client(state.range(2)).Get(path, headers);
        if (!answer || answer->status != 200) {
            state.SkipWithError("no position");
            break;
        }
        last_text = std::move(answer->body);
    }
    auto last = json::parse(last_text.empty() ? "{}" : last_text);
    state.counters["position"] = last.value("position", 0.0);
    state.counters["players"] = last.value("totalPlayers", 0.0);
}

void shapes(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"backend", "players", "instances"});
    for (std::int64_t players : {1000, 1'000'000}) {
        bench->Args({SQLITE, players, 1});
        bench->Args({SHARED, players, 1});
        bench->Args({SHARED, players, 2});
    }
}
// Real time: the work happens in the services, not in this process's threads.
BENCHMARK(BM_SaveRoundTrip)->Apply(shapes)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LeaderboardPosition)->Apply(shapes)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The benchmark player's member in the shared set, and a connection of its own to that set.
std::string redis_member_of_player(std::int64_t players) {
    return test_postgres().query(database_for(players),
                                 "SELECT id FROM accounts WHERE email = '" + PLAYER + "'");
}

glimmerfen::service::redis_settings direct_redis_settings(std::int64_t players) {
    glimmerfen::service::redis_settings settings;
    settings.port = shared_redis().port();
    settings.db = redis_db_for(players);
    settings.timeout = std::chrono::seconds(30);
    return settings;
}

// What the shared ranking costs at its source: the player's rank and the count of players asked
// of Redis directly, both in one round trip, on the set the services use.
void BM_RedisRankDirect(benchmark::State& state) {
    auto& setup = deployment_of(SHARED, state.range(0));
    auto member = redis_member_of_player(setup.players);
    glimmerfen::service::redis_connection redis(direct_redis_settings(setup.players));
    for (auto _ : state) {
        redis.append({"ZREVRANK", REDIS_SET, member});
        redis.append({"ZCARD", REDIS_SET});
        benchmark::DoNotOptimize(redis.read_reply());
        benchmark::DoNotOptimize(redis.read_reply());
    }
}
BENCHMARK(BM_RedisRankDirect)
    ->ArgName("players")
    ->Arg(1000)
    ->Arg(1'000'000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// A position through the service and ZREVRANK + ZCARD asked of Redis, taking turns from the same
// client, so that all see the same load on a shared machine: the medians of each and their
// ratios. The service is asked twice a turn: with the HTTP library's client (service_us, ratio),
// and with a bare client that only sends a prepared request and reads the answer's length
// (bare_us, bare_ratio), as lean as the Redis client beside it, so that the service's own share
// shows apart from the client's.
void BM_PositionBesideRedis(benchmark::State& state) {
    auto& service = deployment_of(state.range(0), state.range(1));
    auto& shared = deployment_of(SHARED, state.range(1));
    auto member = redis_member_of_player(shared.players);
    glimmerfen::service::redis_connection redis(direct_redis_settings(shared.players));
    const auto path = with_user("/prod/leaderboard", PLAYER);
    const httplib::Headers headers{{"Authorization", "Bearer " + service.token}};
    glimmerfen::bench::bare_http_client bare(service.instances[0]->port(),
                                             "GET " + path +
                                                 " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                 "Authorization: Bearer " +
                                                 service.token + "\r\n\r\n");
    std::vector<double> through_service;
    std::vector<double> through_bare_client;
    std::vector<double> from_redis;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto answer = service.next_client(1).Get(path, headers);
        through_service.push_back(seconds_since(start));
        if (!answer || answer->status != 200) {
            state.SkipWithError("no position");
            break;
        }
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bare.ask());
        through_bare_client.push_back(seconds_since(start));
        start = std::chrono::steady_clock::now();
        redis.append({"ZREVRANK", REDIS_SET, member});
        redis.append({"ZCARD", REDIS_SET});
        benchmark::DoNotOptimize(redis.read_reply());
        benchmark::DoNotOptimize(redis.read_reply());
        from_redis.push_back(seconds_since(start));
    }
    auto median_us = [](std::vector<double>& times) {
        if (times.empty()) {
            return 0.0;
        }
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        return times[times.size() / 2] * 1e6;
    };
    auto service_us = median_us(through_service);
    auto bare_us = median_us(through_bare_client);
    auto redis_us = median_us(from_redis);
    state.counters["service_us"] = service_us;
    state.counters["bare_us"] = bare_us;
    state.counters["redis_us"] = redis_us;
    state.counters["ratio"] = redis_us > 0 ? service_us / redis_us : 0;
    state.counters["bare_ratio"] = redis_us > 0 ? bare_us / redis_us : 0;
}
BENCHMARK(BM_PositionBesideRedis)
    ->ArgNames({"backend", "players"})
    ->Args({SQLITE, 1'000'000})
    ->Args({SHARED, 1'000'000})
    ->Iterations(20'000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The same question without HTTP and storage: the order-statistic tree alone.
void BM_IndexCountAbove(benchmark::State& state) {
    glimmerfen::service::leaderboard_index index;
    std::mt19937_64 random(1);
    std::uniform_int_distribution<std::int64_t> bubbles(0, 1'000'000'000'000);
    for (std::int64_t id = 1; id <= state.range(0); ++id) {
        index.insert(bubbles(random), id);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.count_above(PLAYER_BUBBLES * 500'000));
        benchmark::DoNotOptimize(index.next_above(PLAYER_BUBBLES * 500'000));
    }
}
BENCHMARK(BM_IndexCountAbove)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// What the ranking would cost if asked of SQLite on every request, even with bubbles indexed.
void BM_SqliteCountAbove(benchmark::State& state) {
    auto& setup = deployment_of(SQLITE, state.range(0));
    sqlite3* db = nullptr;
    sqlite3_open_v2((setup.instances[0]->data_dir() / "glimmerfen.db").c_str(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM leaderboard WHERE bubbles > ?1", -1, &count,
                       nullptr);
    for (auto _ : state) {
        sqlite3_bind_int64(count, 1, PLAYER_BUBBLES);
        sqlite3_step(count);
        benchmark::DoNotOptimize(sqlite3_column_int64(count, 0));
        sqlite3_reset(count);
    }
    sqlite3_finalize(count);
    sqlite3_close(db);
}
BENCHMARK(BM_SqliteCountAbove)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

struct ratio_shape {
    std::int64_t backend;
    int instances;
    const char* label;
};
const ratio_shape RATIO_SHAPES[] = {{SQLITE, 1, "SQLite and memory, 1 instance"},
                                    {SHARED, 1, "PostgreSQL and Redis, 1 instance"},
                                    {SHARED, 2, "PostgreSQL and Redis, 2 instances"}};

// Prints, after the table, how many times Redis's own answer the service's position takes.
class ratio_reporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                auto name = run.benchmark_name();
                if (auto suffix = name.rfind("/real_time"); suffix != std::string::npos) {
                    name.erase(suffix);
                }
                real_time_[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (std::int64_t players : {1000, 1'000'000}) {
            auto players_text = std::to_string(players);
            auto direct = real_time_.find("BM_RedisRankDirect/players:" + players_text);
            if (direct == real_time_.end()) {
                continue;
            }
            for (const auto& [backend, instances, label] : RATIO_SHAPES) {
                auto position = real_time_.find(
                    "BM_LeaderboardPosition/backend:" + std::to_string(backend) +
                    "/players:" + players_text + "/instances:" + std::to_string(instances));
                if (position != real_time_.end()) {
                    GetOutputStream() << "position through the service / ZREVRANK+ZCARD at "
                                      << players_text << " players, " << label << ": "
                                      << position->second / direct->second << "\n";
                }
            }
        }
    }

  private:
    std::map<std::string, double> real_time_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Before any deployment, so that the services stop before the servers they use.
    test_postgres();
    shared_redis();
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
