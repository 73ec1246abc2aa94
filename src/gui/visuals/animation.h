#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/seams/random_source.h"

namespace glimmerfen::visuals {

// One picture of an animation, drawn by the main panel's painter.
struct FrameRecord {
    enum class Type { circle, pop_effect, sparkle };
    Type type = Type::circle;
    int x = 0;
    int y = 0;
    int size = 0;
    std::string color;
    double intensity = 1.0;  // the size multiplier the bubble was made with (not for sparkles)
    int alpha = 255;         // pop effects only
};

// The record as the trace file shows it.
std::string describe(const FrameRecord& frame);

// A short run of frames, each shown for an equal share of the duration. Times are seconds on the
// manager's steady clock.
struct Animation {
    Animation(std::vector<FrameRecord> frames, double duration, bool loop, double start_time);

    // The frame to show at `now`, or nullptr when there are none. A time before the start (a clock
    // that went back) shows the first frame.
    const FrameRecord* get_current_frame(double now) const;
    bool is_finished(double now) const;

    std::vector<FrameRecord> frames;
    double duration;
    bool loop;
    double start_time;
    double frame_duration;
};

// What the engine needs from the window it draws on.
class AnimationHost {
  public:
    enum class Clock { update, bubble };
    virtual ~AnimationHost() = default;
    // The width and height bubbles are placed within.
    virtual std::pair<int, int> canvas_size() = 0;
    virtual void repaint() = 0;
    // A repeating clock calling `tick` every `period_ms`; starting one that runs replaces it.
    virtual void start_clock(Clock clock, int period_ms, std::function<void()> tick) = 0;
    virtual void stop_clock(Clock clock) = 0;
    virtual bool clock_running(Clock clock) = 0;
    // Whether the pop-effect picture can be drawn; bursts are circles otherwise.
    virtual bool pop_effect_usable() = 0;
};

struct BubbleTier {
    double speed;
    int bubbles;
    double size_multiplier;
    std::vector<std::string_view> colors;
};

// The tier of a rate effect by bubbles per second.
const BubbleTier& bubble_tier(double bps_rate);

// The bubble clock's period for a positive rate: one chance per 60 / rate seconds, at least 50 ms.
int bubble_period_ms(double bps_rate);

// The frames of one pop: a shrinking bubble, then its burst.
std::vector<FrameRecord> bubble_pop_frames(int x, int y, const std::string& color,
                                           double size_multiplier, bool pop_effect_usable);

inline constexpr int UPDATE_CLOCK_MS = 50;

// Short frame animations over the main panel, and the bubble clock that makes them at a pace
// following the earning rate. Positions and colours are cosmetic: they come from the manager's own
// random source, apart from the game's draws.
class AnimationManager {
  public:
    using SteadySeconds = std::function<double()>;

    // Starts the 50 ms update clock. Without a random source or a clock, a seeded engine and the
    // system's steady clock are used.
    explicit AnimationManager(AnimationHost& parent, std::unique_ptr<RandomSource> draws = nullptr,
                              SteadySeconds steady_seconds = nullptr);
    ~AnimationManager();
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;

    void add_animation(const std::string& name, Animation animation);
    void remove_animation(const std::string& name);
    void update_animations();

    std::string create_bubble_pop(int x, int y, const std::string& color = "rainbow",
                                  double speed = 1.0, double size_multiplier = 1.0);
    int create_bps_bubble_effect(int x, int y, double bps_rate);
    void create_particle_trail(int x, int y, double bps_rate);
    void stop_all_bubble_animations();

    void start_continuous_bubbles(double bps_rate);
    void update_bps(double new_bps_rate);
    void stop_continuous_bubbles();
    void on_bubble_timer();
    // Stops both clocks, for good.
    void stop_update_clock();

    double now() const { return steady_seconds_(); }

    // In the order added; a replaced animation keeps its place.
    std::vector<std::pair<std::string, Animation>> animations;
    std::optional<double> current_bps;

  private:
    AnimationHost& parent_;
    std::unique_ptr<RandomSource> draws_;
    SteadySeconds steady_seconds_;
};

}  // namespace glimmerfen::visuals
