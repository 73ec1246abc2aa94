// What keeping a copy of each save on this machine adds to a save: the record a save sends (its
// conversion and JSON text, which every save pays for anyway) next to writing the copy whole and
// pruning the folder, and next to the folder listing alone that pruning reads.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "environment.h"
#include "online/cloud_format.h"
#include "online/local_backups.h"
#include "online/save_file.h"
#include "rules/economy/bubble_rate.h"
#include "rules/economy/pets.h"
#include "rules/seams/clock.h"
#include "rules/state/game_state.h"

namespace {

using namespace glimmerfen;

// A save a second, so that every copy has a name of its own and the folder stays full.
class SecondAtATime : public Clock {
  public:
    double now_seconds() override { return seconds += 1.0; }
    void pause(double duration) override { seconds += duration; }
    double seconds = 1'700'000'000.0;
};

void late_game() {
    game_state = Json::object();
    initialize_game_state();
    for (const auto& pet : base_pet_stats()) {
        game_state["pets"][std::string(pet.name)] = {{"level", 25},
                                                     {"bubble_boost_multiplier", 3.5}};
    }
    for (auto& [name, upgrade] : game_state["upgrades"].items()) {
        upgrade["owned"] = 250;
    }
    set_bubble_balance(987'654'321'000);
    update_bubbles_per_second();
}

void BM_RecordText(benchmark::State& state) {
    late_game();
    for (auto _ : state) {
        benchmark::DoNotOptimize(save_file_text(convert_to_cloud_format(game_state)));
    }
    state.counters["bytes"] =
        static_cast<double>(save_file_text(convert_to_cloud_format(game_state)).size());
}
BENCHMARK(BM_RecordText)->Name("save/record_text");

void BM_KeepLocalCopy(benchmark::State& state) {
    late_game();
    const Json record = convert_to_cloud_format(game_state);
    for (auto _ : state) {
        keep_local_copy(record);
    }
    state.counters["copies_kept"] = static_cast<double>(local_copies().size());
}
BENCHMARK(BM_KeepLocalCopy)->Name("save/keep_local_copy")->Unit(benchmark::kMicrosecond);

void BM_ListCopies(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(local_copies());
    }
}
BENCHMARK(BM_ListCopies)->Name("save/list_local_copies")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The copies and trace files go to a scratch folder of their own.
    auto scratch = std::filesystem::temp_directory_path() / "glimmerfen-backup-bench";
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);
    setenv("GLIMMERFEN_HOME", scratch.string().c_str(), 1);
    install_clock(std::make_unique<SecondAtATime>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(scratch);
}
