// A paint of the main panel into an offscreen 800 x 600 picture: the open world's background and
// thirty live animations (bubbles of every tier mid-pop, bursts and sparkles), with the scaled
// pictures kept from paint to paint against scaling every picture on every paint. Needs a
// display: run it under xvfb-run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/init.h>

#include <cstdio>
#include <filesystem>

#include "gui/visuals/animation.h"
#include "gui/visuals/panel_painter.h"
#include "gui/visuals/sprites.h"

namespace {

using namespace glimmerfen::visuals;

constexpr int ANIMATIONS = 30;
constexpr double NOW = 10.0;

class StillHost : public AnimationHost {
  public:
    std::pair<int, int> canvas_size() override { return {800, 600}; }
    void repaint() override {}
    void start_clock(Clock, int, std::function<void()>) override {}
    void stop_clock(Clock) override {}
    bool clock_running(Clock) override { return false; }
    bool pop_effect_usable() override { return true; }
};

// Twenty bubbles of every colour and size, then ten sparkles, at every stage of their short lives.
void fill(AnimationManager& animations) {
    const char* colours[] = {"red",  "orange", "yellow", "green",
                             "blue", "indigo", "violet", "rainbow"};
    const double sizes[] = {0.8, 1.0, 1.2, 1.5};
    for (int i = 0; i < 20; ++i) {
        animations.create_bubble_pop(60 + 35 * i, 150 + 17 * i, colours[i % 8], 1.0, sizes[i % 4]);
    }
    for (int i = 0; i < 10; ++i) {
        std::vector<FrameRecord> frames;
        for (int size : {5, 4, 3, 2, 1}) {
            frames.push_back(
                {FrameRecord::Type::sparkle, 380 + 9 * i, 280 + 5 * i, size, "sparkle"});
        }
        animations.add_animation("particle_" + std::to_string(i),
                                 Animation(frames, 0.3, false, NOW));
    }
    for (int i = 0; i < ANIMATIONS; ++i) {
        Animation& animation = animations.animations[i].second;
        animation.start_time = NOW - 0.9 * animation.duration * i / ANIMATIONS;
    }
}

void paint(benchmark::State& state, bool keep_scaled_copies) {
    StillHost host;
    AnimationManager animations(host, nullptr, [] { return NOW; });
    fill(animations);
    if (animations.animations.size() != ANIMATIONS) {
        state.SkipWithError("the scene does not hold thirty animations");
        return;
    }
    SpriteManager sprites;
    sprites.preload_common_sprites();
    PanelPainter painter(sprites, keep_scaled_copies);
    wxBitmap canvas(800, 600, 24);
    wxMemoryDC dc(canvas);
    for (auto _ : state) {
        painter.paint(dc, {800, 600}, animations, true);
    }
}

void BM_PaintKeepingScaledCopies(benchmark::State& state) {
    paint(state, true);
}
void BM_PaintScalingEveryTime(benchmark::State& state) {
    paint(state, false);
}
BENCHMARK(BM_PaintKeepingScaledCopies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintScalingEveryTime)->Unit(benchmark::kMillisecond);

class BenchApp : public wxApp {
  public:
    bool OnInit() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The paint writes its trace lines, as in the game, into a scratch folder.
    auto scratch = std::filesystem::temp_directory_path() / "glimmerfen-paint-bench-XXXXXX";
    std::string folder = scratch.string();
    if (!mkdtemp(folder.data())) {
        std::perror("scratch folder");
        return 1;
    }
    std::filesystem::current_path(folder);
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "wx could not start (is there a display?)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxTheApp->OnExit();
    wxEntryCleanup();
    std::filesystem::remove_all(folder);
    return 0;
}
