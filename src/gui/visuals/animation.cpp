/*
 * Keeps a list of named, timed frame runs and feeds it with bubbles and sparkles. Two host clocks
 * drive it: the update clock drops finished runs and asks for a repaint, and the bubble clock,
 * whose period follows the earning rate, now and then creates an effect at a random place. The
 * rate picks a tier, which sets the number, speed, size and colours of the bubbles, and each
 * bubble becomes a list of frames. Nothing is drawn here; a painter asks each animation for its
 * frame at the manager's steady time.
 */
#include "gui/visuals/animation.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <random>

#include "rules/seams/clock.h"
#include "rules/support/debug_log.h"
#include "rules/support/record_fields.h"

namespace glimmerfen::visuals {

namespace {

constexpr int POP_BASE_SIZE = 30;
constexpr double POP_SECONDS = 0.8;
constexpr double BURST_FACTORS[] = {0.3, 0.6, 1.0, 0.7, 0.4, 0.1};
constexpr int SPARKLE_SIZES[] = {5, 4, 3, 2, 1};
constexpr double SPARKLE_SECONDS = 0.3;
constexpr int MAX_SPARKLES = 10;
constexpr int BUBBLE_SPREAD = 15;
constexpr int SPARKLE_SPREAD = 30;
constexpr double TRAIL_ABOVE_RATE = 1000;
constexpr double RESTART_SHARE = 0.1;
constexpr double BUBBLE_CHANCE = 0.3;
constexpr int MARGIN_X = 50;
constexpr int MARGIN_Y = 100;

// Rows run from the lowest rate to the highest and pair by index with TIER_FLOORS, so a row added
// here needs its floor there.
const BubbleTier TIERS[] = {
    {0.8, 1, 0.8, {"red", "orange"}},
    {1.0, 2, 1.0, {"red", "orange", "yellow", "green"}},
    {1.5, 3, 1.2, {"red", "orange", "yellow", "green", "blue", "indigo"}},
    {2.0, 5, 1.5, {"red", "orange", "yellow", "green", "blue", "indigo", "violet", "rainbow"}},
};
constexpr double TIER_FLOORS[] = {0, 100, 1000, 10000};

void trace(const std::string& line) {
    trace_visuals(line);
}

// Numbers as the record's JSON writes them: 109 stays "109", 1.5 is "1.5", 2.0 is "2.0".
std::string number_text(double value) {
    return Json(value).dump();
}

// Whole numbers include both ends, and low must not exceed high, as the standard distribution
// requires. Fractions start at 0 and stay below 1.
class CosmeticRandom : public RandomSource {
  public:
    std::int64_t uniform_int(std::int64_t low, std::int64_t high) override {
        return std::uniform_int_distribution<std::int64_t>(low, high)(engine_);
    }
    double uniform_fraction() override {
        return std::uniform_real_distribution<double>(0.0, 1.0)(engine_);
    }

  private:
    std::mt19937_64 engine_{std::random_device{}()};
};

// The starting point of this clock is unspecified, so its values serve only to measure spans
// between two readings.
double steady_clock_seconds() {
    auto since_start = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since_start).count();
}

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

// Writes the record in the style of a Python dict. A sparkle ends after its colour, a circle adds
// the intensity, and a pop effect adds the alpha after that.
std::string describe(const FrameRecord& frame) {
    auto text = [](std::string_view value) { return "'" + std::string(value) + "'"; };
    switch (frame.type) {
        case FrameRecord::Type::sparkle:
            return "{'type': 'sparkle', 'x': " + std::to_string(frame.x) +
                   ", 'y': " + std::to_string(frame.y) + ", 'size': " + std::to_string(frame.size) +
                   ", 'color': " + text(frame.color) + "}";
        case FrameRecord::Type::pop_effect:
        case FrameRecord::Type::circle:
            break;
    }
    bool pop = frame.type == FrameRecord::Type::pop_effect;
    std::string described =
        "{'type': " + text(pop ? "pop_effect" : "circle") + ", 'x': " + std::to_string(frame.x) +
        ", 'y': " + std::to_string(frame.y) + ", 'size': " + std::to_string(frame.size) +
        ", 'color': " + text(frame.color) + ", 'intensity': " + number_text(frame.intensity);
    if (pop) {
        described += ", 'alpha': " + std::to_string(frame.alpha);
    }
    return described + "}";
}

// The last initializer reads this->frames because the parameter of that name has been moved from.
// It relies on the frames member being declared before frame_duration, since members are
// initialized in declaration order.
Animation::Animation(std::vector<FrameRecord> frames, double duration, bool loop, double start_time)
    : frames(std::move(frames)),
      duration(duration),
      loop(loop),
      start_time(start_time),
      frame_duration(this->frames.empty() ? 0.0 : duration / this->frames.size()) {}

// Counts the whole frame shares that have passed and wraps the count for loops. A sparkle has 5
// frames in 0.3 s, so 0.06 s each: at 0.13 s the index is 2, the frame of size 3. A run that does
// not loop holds its last frame once its time is up.
const FrameRecord* Animation::get_current_frame(double now) const {
    if (frames.empty()) {
        return nullptr;
    }
    double elapsed = std::max(0.0, now - start_time);
    if (!loop && elapsed >= duration) {
        return &frames.back();
    }
    // Guards the division below against a zero share; written as a negation, it catches NaN too.
    if (!(frame_duration > 0.0)) {
        return &frames.front();
    }
    // In doubles first: a long-running looping animation would overflow a whole number.
    double index = std::fmod(std::floor(elapsed / frame_duration), double(frames.size()));
    return &frames[std::min(static_cast<std::size_t>(index), frames.size() - 1)];
}

bool Animation::is_finished(double now) const {
    return !loop && now - start_time >= duration;
}

// Climbs one row as long as the rate reaches the next floor: 99 stays in the first row, 100 takes
// the second, and 10000 or more the last. A rate below every later floor, even a negative one,
// gets the first row.
const BubbleTier& bubble_tier(double bps_rate) {
    std::size_t tier = 0;
    while (tier + 1 < std::size(TIERS) && bps_rate >= TIER_FLOORS[tier + 1]) {
        ++tier;
    }
    return TIERS[tier];
}

// A rate of 100 gives 600 ms, and 3000 gives 20 ms, raised to 50. The upper limit is compared in
// doubles, because converting a double too large for an int is undefined.
int bubble_period_ms(double bps_rate) {
    double period = std::trunc(1000.0 / (bps_rate / 60.0));
    // A vanishing rate would give a period beyond what a timer can hold.
    return period >= double(INT_MAX) ? INT_MAX : std::max(UPDATE_CLOCK_MS, int(period));
}

// With a multiplier of 1.0 the base is 30: seven circles shrink from 30 to 12 in steps of 3. The
// burst then follows with pictures of size 9, 18, 30, 21, 12 and 3, whose alpha rises and falls
// with the size, or with circles of 10, 8, 6, 4 and 2 if the picture cannot be used.
std::vector<FrameRecord> bubble_pop_frames(int x, int y, const std::string& color,
                                           double size_multiplier, bool pop_effect_usable) {
    using Type = FrameRecord::Type;
    std::vector<FrameRecord> frames;
    int base = int(POP_BASE_SIZE * size_multiplier);
    auto add = [&](Type type, int size, int alpha) {
        frames.push_back({type, x, y, size, color, size_multiplier, alpha});
    };
    for (int size = base; size > base / 3; size -= 3) {
        add(Type::circle, size, 255);
    }
    if (pop_effect_usable) {
        for (double factor : BURST_FACTORS) {
            add(Type::pop_effect, int(base * factor), int(255 * factor));
        }
    } else {
        for (int size = base / 3; size > 0; size -= 2) {
            add(Type::circle, size, 255);
        }
    }
    return frames;
}

AnimationManager::AnimationManager(AnimationHost& parent, std::unique_ptr<RandomSource> draws,
                                   SteadySeconds steady_seconds)
    : parent_(parent),
      draws_(draws ? std::move(draws) : std::make_unique<CosmeticRandom>()),
      steady_seconds_(steady_seconds ? std::move(steady_seconds) : steady_clock_seconds) {
    // Started last, when the members the tick uses are set up. The callback holds this manager's
    // address.
    parent_.start_clock(AnimationHost::Clock::update, UPDATE_CLOCK_MS,
                        [this] { update_animations(); });
}

// Both clocks must stop before the manager goes, or a later tick would call into a destroyed
// object. The host must therefore outlive the manager.
AnimationManager::~AnimationManager() {
    stop_update_clock();
}

void AnimationManager::stop_update_clock() {
    parent_.stop_clock(AnimationHost::Clock::bubble);
    parent_.stop_clock(AnimationHost::Clock::update);
}

// A name is held at most once. Replacing in place keeps the drawing order, as the painter draws
// the list from front to back.
void AnimationManager::add_animation(const std::string& name, Animation animation) {
    for (auto& [held_name, held] : animations) {
        if (held_name == name) {
            held = std::move(animation);
            return;
        }
    }
    animations.emplace_back(name, std::move(animation));
}

void AnimationManager::remove_animation(const std::string& name) {
    std::erase_if(animations, [&](const auto& entry) { return entry.first == name; });
}

void AnimationManager::update_animations() {
    // One reading for the whole pass, so all entries are judged at the same moment.
    double time = now();
    std::erase_if(animations, [&](const auto& entry) { return entry.second.is_finished(time); });
    if (!animations.empty()) {
        parent_.repaint();
    }
}

// Two clocks are used: now_seconds() only makes the name distinct, while the steady now() sets the
// start that get_current_frame measures from. Speed divides the duration, so 1.5 shortens 0.8 s to
// about 0.53 s, and it must be above zero. The returned name can be passed to remove_animation.
std::string AnimationManager::create_bubble_pop(int x, int y, const std::string& color,
                                                double speed, double size_multiplier) {
    trace("create_bubble_pop called at " + std::to_string(x) + ", " + std::to_string(y) +
          " with color " + color);
    auto frames = bubble_pop_frames(x, y, color, size_multiplier, parent_.pop_effect_usable());
    std::string name = "bubble_pop_" + std::to_string(x) + "_" + std::to_string(y) + "_" +
                       number_text(now_seconds());
    trace("Adding two-phase animation " + name + " with " + std::to_string(frames.size()) +
          " frames");
    add_animation(name, Animation(std::move(frames), POP_SECONDS / speed, false, now()));
    return name;
}

int AnimationManager::create_bps_bubble_effect(int x, int y, double bps_rate) {
    trace("create_bps_bubble_effect called with BPS: " + number_text(bps_rate));
    const BubbleTier& tier = bubble_tier(bps_rate);
    for (int bubble = 0; bubble < tier.bubbles; ++bubble) {
        int offset_x = 0;
        int offset_y = 0;
        // A lone bubble stays exactly on the given point; several are scattered by up to 15 pixels
        // each way so they do not cover each other.
        if (tier.bubbles > 1) {
            offset_x = int(draws_->uniform_int(-BUBBLE_SPREAD, BUBBLE_SPREAD));
            offset_y = int(draws_->uniform_int(-BUBBLE_SPREAD, BUBBLE_SPREAD));
        }
        auto color = tier.colors[std::size_t(draws_->uniform_int(0, tier.colors.size() - 1))];
        create_bubble_pop(x + offset_x, y + offset_y, std::string(color), tier.speed,
                          tier.size_multiplier);
    }
    // Strictly above: a rate of exactly 1000 gets its three bubbles but no trail.
    if (bps_rate > TRAIL_ABOVE_RATE) {
        create_particle_trail(x, y, bps_rate);
    }
    return tier.bubbles;
}

void AnimationManager::create_particle_trail(int x, int y, double bps_rate) {
    // One sparkle for each full 1000 of the rate: 2500 gives 2, and 25000 gives 25, cut to 10. The
    // cut is made in doubles, before the conversion to int could overflow.
    double sparkles = std::trunc(bps_rate / 1000.0);
    int count = sparkles > 0 ? int(std::min(sparkles, double(MAX_SPARKLES))) : 0;
    for (int sparkle = 0; sparkle < count; ++sparkle) {
        int px = x + int(draws_->uniform_int(-SPARKLE_SPREAD, SPARKLE_SPREAD));
        int py = y + int(draws_->uniform_int(-SPARKLE_SPREAD, SPARKLE_SPREAD));
        std::vector<FrameRecord> frames;
        for (int size : SPARKLE_SIZES) {
            frames.push_back({FrameRecord::Type::sparkle, px, py, size, "sparkle", 1.0, 255});
        }
        std::string name = "particle_" + std::to_string(px) + "_" + std::to_string(py) + "_" +
                           number_text(now_seconds());
        add_animation(name, Animation(std::move(frames), SPARKLE_SECONDS, false, now()));
    }
}

// Goes by parts of the name, so it also removes an animation added from outside whose name
// contains either word.
void AnimationManager::stop_all_bubble_animations() {
    std::erase_if(animations, [](const auto& entry) {
        return contains(entry.first, "bubble") || contains(entry.first, "particle");
    });
}

// Stopping first clears the old bubbles and clock, even when the new rate is not above zero and
// nothing is started. The negated test turns NaN away as well.
void AnimationManager::start_continuous_bubbles(double bps_rate) {
    trace("start_continuous_bubbles called with BPS: " + number_text(bps_rate));
    stop_continuous_bubbles();
    if (!(bps_rate > 0)) {
        trace("BPS rate <= 0, returning");
        return;
    }
    int period = bubble_period_ms(bps_rate);
    trace("Calculated interval: " + std::to_string(period) + "ms");
    parent_.start_clock(AnimationHost::Clock::bubble, period, [this] { on_bubble_timer(); });
    trace("Timer started with interval " + std::to_string(period) + "ms");
    current_bps = bps_rate;
}

// A change of up to a tenth is only stored, which spares a restart that would clear the bubbles on
// screen. From 100, a rate of 110 keeps the 600 ms clock, while 111 restarts it at 540 ms. A
// larger change restarts only a clock that is running.
void AnimationManager::update_bps(double new_bps_rate) {
    if (!current_bps) {
        return;
    }
    if (std::abs(new_bps_rate - *current_bps) > *current_bps * RESTART_SHARE) {
        if (parent_.clock_running(AnimationHost::Clock::bubble)) {
            start_continuous_bubbles(new_bps_rate);
        }
        return;
    }
    current_bps = new_bps_rate;
}

void AnimationManager::stop_continuous_bubbles() {
    if (parent_.clock_running(AnimationHost::Clock::bubble)) {
        parent_.stop_clock(AnimationHost::Clock::bubble);
    }
    stop_all_bubble_animations();
}

void AnimationManager::on_bubble_timer() {
    trace("on_bubble_timer called");
    if (!current_bps) {
        trace("No current_bps, returning");
        return;
    }
    auto [width, height] = parent_.canvas_size();
    // Each draw needs its low end at or below its high end, so the canvas must be at least 100
    // wide and 200 high.
    if (width - MARGIN_X < MARGIN_X || height - MARGIN_Y < MARGIN_Y) {
        return;  // too small a window has no room for a bubble
    }
    int x = int(draws_->uniform_int(MARGIN_X, width - MARGIN_X));
    int y = int(draws_->uniform_int(MARGIN_Y, height - MARGIN_Y));
    trace("Creating bubble at " + std::to_string(x) + ", " + std::to_string(y));
    // About three ticks in ten make an effect: at a period of 600 ms that is one every two seconds
    // on average.
    if (draws_->uniform_fraction() < BUBBLE_CHANCE) {
        trace("Creating BPS bubble effect");
        create_bps_bubble_effect(x, y, *current_bps);
    } else {
        trace("Skipped bubble creation (random chance)");
    }
}

}  // namespace glimmerfen::visuals
