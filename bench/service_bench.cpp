// The service through its real HTTP path on loopback: a save round trip, and the leaderboard
// position at a thousand and at a million players; beside them, the ranking question asked of the
// in-memory index alone and of SQLite's index, to show what answering from memory is worth.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>

#include "leaderboard_index.h"
#include "service_api.h"
#include "service_process.h"

namespace {

using namespace glimmerfen::testing;

const std::string PLAYER = "bench@example.com";
constexpr std::int64_t PLAYER_BUBBLES = 1'000'000;  // about the median of the seeded counts

// A late-game record: many upgrades, pets, weapons and a full library.
json typical_save() {
    json upgrades = json::object();
    for (int i = 0; i < 30; ++i) {
        upgrades["upgrade_" + std::to_string(i)] = {{"level", 40 + i},
                                                    {"cost", std::to_string(1000 * i + 115)}};
    }
    json pets = json::object();
    for (int i = 0; i < 12; ++i) {
        pets["pet_" + std::to_string(i)] = {{"level", i},
                                            {"hunger", 0.25 * (i % 4)},
                                            {"element", "water"},
                                            {"last_fed", 1700000000.5 + i}};
    }
    json weapons = json::object();
    for (int i = 0; i < 15; ++i) {
        weapons["weapon_" + std::to_string(i)] = {{"level", i + 1}, {"element", "fire"}};
    }
    json spells = json::array();
    for (int i = 0; i < 40; ++i) {
        spells.push_back({{"name", "spell_" + std::to_string(i)},
                          {"power", 1.5 * i},
                          {"learned_at", 1700000000 + i}});
    }
    return {{"bubbleCount", "987654321098"},
            {"rubies", "1234"},
            {"diamonds", 5678},
            {"weeklyBubbles", "123456.5"},
            {"bubblesPerSecond", 98765.25},
            {"upgrades", upgrades},
            {"pets", pets},
            {"weapons", weapons},
            {"learnedSpells", spells},
            {"library", {{"books", 120}, {"artifacts", json::array({"orb", "quill", "lens"})}}},
            {"username", "Bench Player"}};
}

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

// One service over a seeded data folder, with one real player logged in.
struct seeded_service {
    explicit seeded_service(std::int64_t players) {
        auto data = dir.path() / "data";
        auto start = std::chrono::steady_clock::now();
        if (run_service_command({"seed-leaderboard", "--data-dir", data.string(), "--players",
                                 std::to_string(players)}) != 0) {
            throw std::runtime_error("seeding failed");
        }
        auto seeded = std::chrono::steady_clock::now();
        service = std::make_unique<service_process>(data);
        auto started = std::chrono::steady_clock::now();
        std::cerr << players << " players: seeded in "
                  << std::chrono::duration<double>(seeded - start).count()
                  << " s, service ready in "
                  << std::chrono::duration<double>(started - seeded).count()
                  << " s (index loaded), service " << resident_memory(service->pid()) << "\n";
        token = create_player(*service, PLAYER, "Bench");
        client = std::make_unique<httplib::Client>(service->client());
        client->set_keep_alive(true);
        post(*client, "/prod/leaderboard",
             {{"userId", PLAYER},
              {"bubbles", PLAYER_BUBBLES},
              {"username", "Bench"},
              {"timestamp", 1700000000}},
             token);
    }

    temp_dir dir;
    std::unique_ptr<service_process> service;
    std::string token;
    std::unique_ptr<httplib::Client> client;
};

seeded_service& service_with(std::int64_t players) {
    static std::map<std::int64_t, std::unique_ptr<seeded_service>> services;
    auto& slot = services[players];
    if (!slot) {
        slot = std::make_unique<seeded_service>(players);
    }
    return *slot;
}

void BM_SaveRoundTrip(benchmark::State& state) {
    auto& setup = service_with(1000);
    const json body{{"userId", PLAYER}, {"gameState", typical_save()}};
    const auto text = body.dump();
    const auto path = with_user("/prod/save", PLAYER);
    for (auto _ : state) {
        auto stored = post_text(*setup.client, "/prod/save", text, setup.token);
        auto fetched = get(*setup.client, path, setup.token);
        if (stored.status != 200 || fetched.status != 200) {
            state.SkipWithError("the round trip failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 *
                            static_cast<std::int64_t>(text.size()));
    state.counters["save_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_SaveRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_LeaderboardPosition(benchmark::State& state) {
    auto& setup = service_with(state.range(0));
    const auto path = with_user("/prod/leaderboard", PLAYER);
    json last;
    for (auto _ : state) {
        auto answer = get(*setup.client, path, setup.token);
        if (answer.status != 200) {
            state.SkipWithError("no position");
            break;
        }
        last = answer.body;
    }
    state.counters["position"] = last.value("position", 0.0);
    state.counters["players"] = last.value("totalPlayers", 0.0);
}
BENCHMARK(BM_LeaderboardPosition)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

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
    auto& setup = service_with(state.range(0));
    sqlite3* db = nullptr;
    sqlite3_open_v2((setup.service->data_dir() / "glimmerfen.db").c_str(), &db,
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

}  // namespace

BENCHMARK_MAIN();
