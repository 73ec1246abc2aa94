/*
 * Checks the bubble and sparkle animations: the frames they are built from, how a frame is picked
 * for a moment in time, and how the manager creates, expires and clears them. A fake host records
 * repaints and clocks but never fires a tick, so tests call the stored callback or the timer
 * method themselves. Time comes from a number the test moves by hand, and random draws from a
 * scripted queue that must be filled in the exact order the code consumes it. Much of the
 * behaviour is checked through the lines written to visual_debug.txt, so the wording and order of
 * those lines matter too.
 */
#include <gtest/gtest.h>

#include <map>

#include "gui/visuals/animation.h"
#include "rules_fixture.h"

namespace glimmerfen::visuals {
namespace {

using Type = FrameRecord::Type;

// Stands in for the window. A clock counts as running while it has an entry in the clocks map, so
// stopping erases the entry and restarting overwrites its period and callback.
class FakeHost : public AnimationHost {
  public:
    struct RunningClock {
        int period_ms;
        std::function<void()> tick;
    };
    std::pair<int, int> canvas_size() override { return size; }
    void repaint() override { ++repaints; }
    void start_clock(Clock clock, int period_ms, std::function<void()> tick) override {
        // Counted apart from the clocks map and kept after a stop, so a test can tell a restarted
        // clock from one that was left alone.
        ++starts[clock];
        clocks[clock] = {period_ms, std::move(tick)};
    }
    void stop_clock(Clock clock) override { clocks.erase(clock); }
    bool clock_running(Clock clock) override { return clocks.contains(clock); }
    bool pop_effect_usable() override { return pop_usable; }

    // Throws if the clock is not running, so a test that expects a stopped clock has to ask
    // clock_running instead.
    int period(Clock clock) const { return clocks.at(clock).period_ms; }

    std::pair<int, int> size{800, 600};
    int repaints = 0;
    bool pop_usable = true;
    std::map<Clock, RunningClock> clocks;
    std::map<Clock, int> starts;
};

// Builds a manager on the fake host with scripted randomness and a hand-moved steady time.
// Animations age by that steady time, while the timestamp in their names comes from the fixture's
// own clock, so moving one does not move the other.
class AnimationTest : public test::RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        auto scripted = std::make_unique<test::ScriptedRandom>();
        // The raw pointer is taken before the move because the manager owns the object afterwards.
        // It is valid only while the manager lives.
        draws = scripted.get();
        // The lambda reads the field at each call, so changing steady in a test takes effect at
        // once.
        manager = std::make_unique<AnimationManager>(host, std::move(scripted),
                                                     [this] { return steady; });
    }
    void TearDown() override {
        // The unused-draw check has to run before the reset, which destroys the draws. A test that
        // has already reset the manager skips it, since the pointer would dangle.
        if (manager) {  // the manager owns the scripted draws
            EXPECT_TRUE(draws->values.empty()) << "scripted cosmetic draws were left unused";
        }
        manager.reset();
        RulesTest::TearDown();
    }

    // Counts live animations by name prefix, which is how bubbles and sparkles are told apart;
    // each match adds one because the bool converts to 0 or 1.
    std::size_t count_named(std::string_view prefix) const {
        std::size_t count = 0;
        for (const auto& [name, animation] : manager->animations) {
            count += name.starts_with(prefix);
        }
        return count;
    }

    FakeHost host;
    double steady = 100.0;
    test::ScriptedRandom* draws = nullptr;
    std::unique_ptr<AnimationManager> manager;
};

// Keeps the sizes of one frame type in playing order, so the shrinking and bursting phases can be
// compared separately.
std::vector<int> sizes_of(const std::vector<FrameRecord>& frames, Type type) {
    std::vector<int> sizes;
    for (const auto& frame : frames) {
        if (frame.type == type) {
            sizes.push_back(frame.size);
        }
    }
    return sizes;
}

TEST(BubblePop, ShrinksThenBurstsWithThePopPictureOrInCirclesWithout) {
    auto with_picture = bubble_pop_frames(200, 300, "red", 1.0, true);
    // The circle loses 3 per frame while it stays above a third of its base: from 30 the last is
    // 12, because 9 is below 10.
    EXPECT_EQ(sizes_of(with_picture, Type::circle), (std::vector<int>{30, 27, 24, 21, 18, 15, 12}));
    // The burst scales the base by 0.3, 0.6, 1, 0.7, 0.4 and 0.1.
    EXPECT_EQ(sizes_of(with_picture, Type::pop_effect), (std::vector<int>{9, 18, 30, 21, 12, 3}));
    std::vector<int> alphas;
    for (const auto& frame : with_picture) {
        EXPECT_EQ(frame.x, 200);
        EXPECT_EQ(frame.y, 300);
        EXPECT_EQ(frame.color, "red");
        EXPECT_EQ(frame.intensity, 1.0);
        if (frame.type == Type::pop_effect) {
            alphas.push_back(frame.alpha);
        }
    }
    // Alpha follows the same six factors applied to 255 and cut to whole numbers, so 0.3 gives
    // 76.5 and then 76.
    EXPECT_EQ(alphas, (std::vector<int>{76, 153, 255, 178, 102, 25}));

    auto without = bubble_pop_frames(0, 0, "red", 1.0, false);
    EXPECT_EQ(sizes_of(without, Type::pop_effect), std::vector<int>{});
    // Without the picture the seven shrinking circles are followed by five more, from 10 down to
    // 2, making 12 frames instead of 13.
    EXPECT_EQ(sizes_of(without, Type::circle),
              (std::vector<int>{30, 27, 24, 21, 18, 15, 12, 10, 8, 6, 4, 2}));

    // The largest tier: base 45, shrinking while above 15, bursts from 45.
    auto large = bubble_pop_frames(0, 0, "violet", 1.5, true);
    EXPECT_EQ(sizes_of(large, Type::circle),
              (std::vector<int>{45, 42, 39, 36, 33, 30, 27, 24, 21, 18}));
    // Fractions are dropped, not rounded: 45 times 0.3 is 13.5 and gives 13, and 45 times 0.7 is
    // 31.5 and gives 31.
    EXPECT_EQ(sizes_of(large, Type::pop_effect), (std::vector<int>{13, 27, 45, 31, 18, 4}));
}

TEST(AnimationFrames, EqualSharesThenTheLastFrameAndNeverBeforeTheFirst) {
    std::vector<FrameRecord> frames(4);
    for (int i = 0; i < 4; ++i) {
        // The size doubles as the frame's index, so the checks below can read off which frame was
        // chosen.
        frames[i].size = i;
    }
    Animation once(frames, 0.8, false, 10.0);
    EXPECT_DOUBLE_EQ(once.frame_duration, 0.2);
    struct Case {
        double now;
        int size;
        bool finished;
    };
    // Elapsed time divided by 0.2 and cut to a whole number is the index: 0.25 s gives 1, 0.79 s
    // gives 3. From 0.8 s on the last frame is held and the animation is finished; a time before
    // the start gives the first frame.
    for (auto [now, size, finished] :
         {Case{10.0, 0, false}, Case{10.25, 1, false}, Case{10.79, 3, false}, Case{10.8, 3, true},
          Case{99.0, 3, true},
          // a wall clock stepped back an hour
          Case{10.0 - 3600, 0, false}}) {
        ASSERT_NE(once.get_current_frame(now), nullptr);
        EXPECT_EQ(once.get_current_frame(now)->size, size) << "at " << now;
        EXPECT_EQ(once.is_finished(now), finished) << "at " << now;
    }
    Animation looping(frames, 0.8, true, 10.0);
    // Looping wraps the elapsed time: 0.85 s is 0.05 s into the second round, so frame 0 shows
    // again.
    EXPECT_EQ(looping.get_current_frame(10.85)->size, 0);
    EXPECT_EQ(looping.get_current_frame(1e12)->size, looping.get_current_frame(1e12)->size);
    EXPECT_FALSE(looping.is_finished(1e12));
    // With no frames there is nothing to index, so callers must be ready for a null pointer.
    EXPECT_EQ(Animation({}, 1.0, false, 0.0).get_current_frame(0.5), nullptr);
}

TEST_F(AnimationTest, ThePopIsThirteenFramesOverItsDurationAndTraced) {
    std::string name = manager->create_bubble_pop(120, 340, "green", 2.0, 1.0);
    EXPECT_EQ(name, "bubble_pop_120_340_1700000000.0");
    ASSERT_EQ(manager->animations.size(), 1u);
    const Animation& pop = manager->animations[0].second;
    EXPECT_EQ(pop.frames.size(), 13u);
    // The base duration of 0.8 s is divided by the speed, here 2.0, so a faster pop has the same
    // frames in less time.
    EXPECT_DOUBLE_EQ(pop.duration, 0.4);
    EXPECT_FALSE(pop.loop);
    EXPECT_EQ(file_lines("visual_debug.txt"),
              (std::vector<std::string>{"create_bubble_pop called at 120, 340 with color green",
                                        "Adding two-phase animation " + name + " with 13 frames"}));
}

TEST_F(AnimationTest, TheUpdateClockDropsFinishedAnimationsAndRepaintsWhileAnyLive) {
    EXPECT_EQ(host.period(AnimationHost::Clock::update), 50);
    manager->create_bubble_pop(10, 10, "red", 1.0, 1.0);  // 0.8 s
    clock->advance_ms(1);
    manager->create_bubble_pop(20, 20, "red", 0.5, 1.0);  // 1.6 s
    host.clocks.at(AnimationHost::Clock::update).tick();
    EXPECT_EQ(manager->animations.size(), 2u);
    EXPECT_EQ(host.repaints, 1);
    // At one second the 0.8 s pop is over and the 1.6 s one is still live, so one animation is
    // dropped and a repaint still follows.
    steady += 1.0;
    host.clocks.at(AnimationHost::Clock::update).tick();
    ASSERT_EQ(manager->animations.size(), 1u);
    EXPECT_TRUE(manager->animations[0].first.starts_with("bubble_pop_20_20_"));
    steady += 1.0;
    host.clocks.at(AnimationHost::Clock::update).tick();
    EXPECT_TRUE(manager->animations.empty());
    EXPECT_EQ(host.repaints, 2) << "nothing live, no repaint";

    manager.reset();
    EXPECT_TRUE(host.clocks.empty()) << "the manager leaves no clock calling into it";
}

TEST_F(AnimationTest, TheBubbleClockFollowsTheRate) {
    struct Case {
        double rate;
        std::optional<int> period;
    };
    // The period is 60000 divided by the rate, cut to whole milliseconds and never below 50: 7
    // gives 8571, and 25000 would give 2 but is held at 50. The zero case comes after a running
    // clock, so it also shows that a refused start stops the earlier one.
    for (auto [rate, period] : {Case{1, 60000}, Case{60, 1000}, Case{1200, 50}, Case{25000, 50},
                                Case{7, 8571}, Case{0, std::nullopt}, Case{-3, std::nullopt}}) {
        manager->start_continuous_bubbles(rate);
        bool running = host.clock_running(AnimationHost::Clock::bubble);
        ASSERT_EQ(running, period.has_value()) << "rate " << rate;
        if (period) {
            EXPECT_EQ(host.period(AnimationHost::Clock::bubble), *period) << "rate " << rate;
        }
    }
    EXPECT_EQ(bubble_period_ms(1e-300), INT_MAX) << "a vanishing rate is a very long wait";
}

TEST_F(AnimationTest, StartingIsTracedAndARateOfZeroStartsNothing) {
    manager->start_continuous_bubbles(60);
    manager->start_continuous_bubbles(0);
    EXPECT_EQ(file_lines("visual_debug.txt"),
              (std::vector<std::string>{
                  "start_continuous_bubbles called with BPS: 60.0", "Calculated interval: 1000ms",
                  "Timer started with interval 1000ms",
                  "start_continuous_bubbles called with BPS: 0.0", "BPS rate <= 0, returning"}));
    EXPECT_FALSE(host.clock_running(AnimationHost::Clock::bubble));
    EXPECT_EQ(manager->current_bps, 60.0) << "a refused start keeps the rate followed before";
}

TEST_F(AnimationTest, UpdateBpsRestartsOnlyForMoreThanATenth) {
    manager->update_bps(500);
    EXPECT_FALSE(manager->current_bps) << "nothing before the first start";

    manager->start_continuous_bubbles(100);
    manager->create_bubble_pop(300, 300);
    // A small change updates the stored rate but not the clock, so the period stays at the 600 ms
    // worked out for 100.
    manager->update_bps(109);
    EXPECT_EQ(host.starts[AnimationHost::Clock::bubble], 1) << "+9% keeps the clock";
    EXPECT_EQ(host.period(AnimationHost::Clock::bubble), 600);
    EXPECT_EQ(manager->current_bps, 109.0);
    EXPECT_EQ(manager->animations.size(), 1u);

    // The tenth is measured from the last stored rate, 109, not from the 100 the clock was started
    // with. The new rate is 120.99, and 60000 divided by it is cut to 495.
    manager->update_bps(109 * 1.11);
    EXPECT_EQ(host.starts[AnimationHost::Clock::bubble], 2) << "+11% restarts it";
    EXPECT_EQ(host.period(AnimationHost::Clock::bubble), 495);
    EXPECT_TRUE(manager->animations.empty()) << "a restart clears the bubbles on screen";

    manager->stop_continuous_bubbles();
    manager->update_bps(5000);
    EXPECT_FALSE(host.clock_running(AnimationHost::Clock::bubble));
    EXPECT_DOUBLE_EQ(*manager->current_bps, 109 * 1.11) << "a stopped clock changes nothing";
}

TEST_F(AnimationTest, TiersAtTheirEdges) {
    struct Case {
        double rate;
        std::size_t bubbles;
        std::int64_t colours;
        std::size_t sparkles;
    };
    // Tiers change at exactly 100, 1000 and 10000. Sparkles need a rate strictly above 1000, then
    // number one per full thousand up to ten, so 1000 gives none, 9999.9 gives nine and 25000
    // still ten.
    for (auto [rate, bubbles, colours, sparkles] :
         {Case{99.9, 1, 2, 0}, Case{100, 2, 4, 0}, Case{999.9, 2, 4, 0}, Case{1000, 3, 6, 0},
          Case{1001, 3, 6, 1}, Case{9999.9, 3, 6, 9}, Case{10000, 5, 8, 10},
          Case{25000, 5, 8, 10}}) {
        manager->animations.clear();
        draws->int_bounds_asked.clear();
        // Draws are queued in the order they are used: for each bubble an x and y offset, but only
        // when there are several, then a colour index, and after all bubbles two offsets per
        // sparkle. The offsets differ because names contain the position, and an equal name would
        // replace the earlier animation and lower the count.
        for (std::size_t b = 0; b < bubbles; ++b) {
            if (bubbles > 1) {
                draws->values.insert(draws->values.end(), {double(b), -double(b)});
            }
            draws->values.push_back(0);
        }
        for (std::size_t s = 0; s < sparkles; ++s) {
            draws->values.insert(draws->values.end(), {double(s) - 5, 30});
        }
        EXPECT_EQ(manager->create_bps_bubble_effect(400, 300, rate), int(bubbles)) << rate;
        EXPECT_EQ(count_named("bubble_pop_"), bubbles) << rate;
        EXPECT_EQ(count_named("particle_"), sparkles) << rate;
        auto colour_bounds = std::pair<std::int64_t, std::int64_t>(0, colours - 1);
        // With several bubbles the first two bounds asked for are the offsets, so the colour bound
        // is the third; a lone bubble asks for its colour first.
        EXPECT_EQ(draws->int_bounds_asked[bubbles > 1 ? 2 : 0], colour_bounds) << rate;
    }
    EXPECT_EQ(bubble_tier(99.9).speed, 0.8);
    EXPECT_EQ(bubble_tier(1000).size_multiplier, 1.2);
    EXPECT_EQ(bubble_tier(10000).colors.back(), "rainbow");
}

TEST_F(AnimationTest, ASparkleIsFiveShrinkingFramesNearTheEffect) {
    // The two draws are offsets from the effect's centre: 100 - 30 and 200 + 30 give the 70 and
    // 230 in the name.
    draws->values = {-30, 30};
    manager->create_particle_trail(100, 200, 1500);
    ASSERT_EQ(manager->animations.size(), 1u);
    EXPECT_EQ(manager->animations[0].first, "particle_70_230_1700000000.0");
    const Animation& sparkle = manager->animations[0].second;
    EXPECT_EQ(sizes_of(sparkle.frames, Type::sparkle), (std::vector<int>{5, 4, 3, 2, 1}));
    EXPECT_DOUBLE_EQ(sparkle.duration, 0.3);
    EXPECT_EQ(describe(sparkle.frames[0]),
              "{'type': 'sparkle', 'x': 70, 'y': 230, 'size': 5, 'color': 'sparkle'}");
}

TEST_F(AnimationTest, TheBubbleClockMakesAnEffectThreeTimesInTen) {
    // Before any start there is no rate, so this call only writes its trace lines and uses none of
    // the draws.
    manager->on_bubble_timer();
    manager->start_continuous_bubbles(60);
    // Each tick draws x, y and then a chance, which must be below 0.3. The first tick passes with
    // 0.29 and goes on to draw colour 0; the second stops at exactly 0.3 and draws no colour.
    draws->values = {50, 500, 0.29, 0, 750, 100, 0.3};
    manager->on_bubble_timer();
    manager->on_bubble_timer();
    // Places keep 50 from the left and right edges and 100 from the top and bottom, which on the
    // 800 by 600 canvas leaves 50 to 750 and 100 to 500.
    EXPECT_EQ(draws->int_bounds_asked[0], (std::pair<std::int64_t, std::int64_t>(50, 750)));
    EXPECT_EQ(draws->int_bounds_asked[1], (std::pair<std::int64_t, std::int64_t>(100, 500)));
    ASSERT_EQ(manager->animations.size(), 1u);
    EXPECT_TRUE(manager->animations[0].first.starts_with("bubble_pop_50_500_"));
    auto lines = file_lines("visual_debug.txt");
    std::vector<std::string> expected = {"on_bubble_timer called", "No current_bps, returning"};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2), expected);
    expected = {"on_bubble_timer called",
                "Creating bubble at 50, 500",
                "Creating BPS bubble effect",
                "create_bps_bubble_effect called with BPS: 60.0",
                "create_bubble_pop called at 50, 500 with color red",
                "Adding two-phase animation bubble_pop_50_500_1700000000.0 with 12 frames",
                "on_bubble_timer called",
                "Creating bubble at 750, 100",
                "Skipped bubble creation (random chance)"};
    // Only the first two and last nine lines are compared, which leaves out the lines written by
    // the start call between them.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 9, lines.end()), expected);
}

TEST_F(AnimationTest, ANarrowOrLowWindowMakesNoBubbleRatherThanFailing) {
    manager->start_continuous_bubbles(1200);
    // Each size leaves an empty range in at least one direction: a width of 99 would need an x
    // from 50 to 49. The tick must give up before asking for a draw, since the script is empty
    // here.
    for (auto size :
         {std::pair{99, 600}, std::pair{800, 199}, std::pair{0, 0}, std::pair{-20, -20}}) {
        host.size = size;
        manager->on_bubble_timer();
    }
    EXPECT_TRUE(draws->int_bounds_asked.empty());
    EXPECT_TRUE(manager->animations.empty());
    // Both ranges shrink to a single value, 50 and 100, which still counts as room, so the tick
    // reaches the chance draw.
    host.size = {100, 200};  // just room for one place
    draws->values = {50, 100, 0.9};
    manager->on_bubble_timer();
    EXPECT_EQ(file_lines("visual_debug.txt").back(), "Skipped bubble creation (random chance)");
}

TEST_F(AnimationTest, StoppingClearsBubblesAndSparklesOnly) {
    manager->start_continuous_bubbles(60);
    // An animation under another name shows that stopping picks what to clear by kind instead of
    // emptying the whole list.
    manager->add_animation("glow", Animation({FrameRecord{}}, 1.0, true, steady));
    manager->create_bubble_pop(1, 1);
    draws->values = {0, 0};
    manager->create_particle_trail(1, 1, 1000);
    manager->stop_continuous_bubbles();
    EXPECT_FALSE(host.clock_running(AnimationHost::Clock::bubble));
    ASSERT_EQ(manager->animations.size(), 1u);
    EXPECT_EQ(manager->animations[0].first, "glow");
    manager->add_animation("glow", Animation({}, 2.0, false, steady));
    EXPECT_EQ(manager->animations.size(), 1u) << "a name is replaced, not repeated";
    EXPECT_EQ(manager->animations[0].second.duration, 2.0);
}

}  // namespace
}  // namespace glimmerfen::visuals
