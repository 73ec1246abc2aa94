// The game tick on a late-game record: fourteen pets, every upgrade owned many times and a
// running boost, next to the same tick on a new player's record.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "rules/economy/bubble_rate.h"
#include "rules/economy/pets.h"
#include "rules/game_tick.h"
#include "rules/seams/speech.h"
#include "rules/state/game_state.h"

namespace {

using namespace glimmerfen;

class Mute : public Speech {
  public:
    void speak(const std::string&, const std::string&) override {}
};

void new_player() {
    game_state = Json::object();
    initialize_game_state();
}

void late_game() {
    new_player();
    for (const auto& pet : base_pet_stats()) {
        game_state["pets"][std::string(pet.name)] = {{"level", 25},
                                                     {"bubble_boost_multiplier", 3.5}};
    }
    std::int64_t owned = 400;
    for (auto& [name, upgrade] : game_state["upgrades"].items()) {
        upgrade["owned"] = owned;
        owned -= 35;
    }
    game_state["bubble_booster_level"] = 150;
    game_state["boost_multiplier"] = 3.0;
    game_state["boost_end_time"] = 4e9;
    set_bubble_balance(987'654'321'000);
    update_bubbles_per_second();
}

template <void (*Setup)()>
void BM_Tick(benchmark::State& state) {
    Setup();
    for (auto _ : state) {
        run_game_tick(true);
    }
    benchmark::DoNotOptimize(game_state);
}

BENCHMARK(BM_Tick<new_player>)->Name("tick/new_player");
BENCHMARK(BM_Tick<late_game>)->Name("tick/late_game");

void BM_RateRecompute(benchmark::State& state) {
    late_game();
    for (auto _ : state) {
        update_bubbles_per_second();
    }
}
BENCHMARK(BM_RateRecompute)->Name("update_bubbles_per_second/late_game");

}  // namespace

int main(int argc, char** argv) {
    // Trace files go to a scratch folder, not into the caller's working directory.
    auto scratch = std::filesystem::temp_directory_path() / "glimmerfen-bench";
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);
    install_speech(std::make_unique<Mute>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
