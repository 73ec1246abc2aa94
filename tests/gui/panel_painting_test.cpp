#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <cstring>

#include "frame_fixture.h"
#include "gui/glimmerfen_frame.h"
#include "gui/visuals/panel_painter.h"
#include "gui/visuals/sprites.h"
#include "rules/state/game_state.h"

namespace glimmerfen::visuals {
namespace {

namespace fs = std::filesystem;
using Clock = AnimationHost::Clock;

// A host whose clocks do nothing, so animations do not advance by themselves and two paints of one
// manager can be compared. The fixed canvas of 800 by 600 matches the default picture size of
// `painted`.
class StillHost : public AnimationHost {
  public:
    std::pair<int, int> canvas_size() override { return {800, 600}; }
    void repaint() override {}
    void start_clock(Clock, int, std::function<void()>) override {}
    void stop_clock(Clock) override {}
    bool clock_running(Clock) override { return false; }
    bool pop_effect_usable() override { return true; }
};

// Makes a picture of a single colour, so that any pixel tells which sprite was drawn, even after
// scaling.
wxBitmap solid(wxColour colour, int width = 64, int height = 64) {
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
    return wxBitmap(image);
}

// Drops the alpha channel; tests that care about transparency ask the image for it directly.
wxColour pixel(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// Paints into an offscreen panel-sized picture that starts out in `canvas_colour`.
template <typename Paint>
wxImage painted(Paint paint, wxSize size = {800, 600}, wxColour canvas_colour = *wxBLACK) {
    wxBitmap canvas = solid(canvas_colour, size.x, size.y);
    {
        // The inner scope ends the memory DC before the bitmap is converted, as a bitmap should
        // not be read while it is still selected into a DC.
        wxMemoryDC dc(canvas);
        paint(dc);
    }
    return canvas.ConvertToImage();
}

class PaintingTest : public test::GuiTest {
  protected:
    fs::path missing_assets() const { return work_dir() / "no-assets"; }
    StillHost host;
};

TEST_F(PaintingTest, WithoutAssetsEveryPictureHasAStandIn) {
    SpriteManager sprites(missing_assets());
    sprites.preload_common_sprites();
    // `at` throws for an unknown name, so a sprite that was not preloaded fails the test instead
    // of being added as an empty entry.
    auto size_of = [&](const std::string& name) { return sprites.sprites.at(name).GetSize(); };
    EXPECT_EQ(size_of("background_normal_gameplay"), wxSize(512, 512));
    EXPECT_EQ(size_of("background_dungeon"), wxSize(64, 64)) << "the second load replaces it";
    EXPECT_EQ(size_of("background_palace"), wxSize(64, 64));
    EXPECT_EQ(size_of("bubble_red"), wxSize(32, 32));
    EXPECT_TRUE(sprites.sprites.at("bubble_red").ConvertToImage().HasAlpha()) << "a drawn bubble";
    EXPECT_EQ(size_of("bubble_pop_effect"), wxSize(64, 64));
    EXPECT_EQ(size_of("sparkle"), wxSize(32, 32));
    EXPECT_EQ(sprites.sprites.size(), 18u);
    EXPECT_EQ(
        file_lines("visual_debug.txt")[0],
        "Loading background: background_normal_gameplay from backgrounds/normal_gameplay.png");
    EXPECT_EQ(file_lines("visual_debug.txt")[1],
              "Failed to load background: background_normal_gameplay");

    // The stand-in background is stretched over the whole panel in the background colour.
    PanelPainter painter(sprites);
    wxImage image = painted([&](wxDC& dc) { painter.draw_background(dc, {800, 600}); });
    EXPECT_EQ(pixel(image, 5, 5), wxColour(50, 50, 100));
    EXPECT_EQ(pixel(image, 795, 595), wxColour(50, 50, 100));
}

TEST_F(PaintingTest, TheShippedPicturesLoad) {
    // Without a folder argument the manager uses the assets that come with the game.
    SpriteManager sprites;
    sprites.preload_common_sprites();
    EXPECT_EQ(sprites.sprites.at("background_normal_gameplay").GetSize(), wxSize(800, 600));
    EXPECT_EQ(sprites.sprites.at("background_palace").GetSize(), wxSize(800, 600));
    EXPECT_EQ(sprites.sprites.at("bubble_rainbow").GetSize(), wxSize(64, 64));
    EXPECT_TRUE(sprites.sprites.at("bubble_blue").ConvertToImage().HasAlpha());
    // Covers every preloaded sprite, since a broken file would otherwise show up just when it is
    // drawn.
    for (const auto& [name, bitmap] : sprites.sprites) {
        EXPECT_TRUE(bitmap.IsOk()) << name;
    }
}

TEST_F(PaintingTest, ADrawnBubbleIsRoundOnATransparentSquare) {
    wxImage bubble = SpriteManager::create_bubble_sprite("red", 32).ConvertToImage();
    ASSERT_TRUE(bubble.HasAlpha());
    // The corners lie about 22 pixels from the centre of the 32 pixel square, outside the circle.
    // The point 22, 22 is about 8 pixels from it, well inside.
    EXPECT_EQ(bubble.GetAlpha(0, 0), 0);
    EXPECT_EQ(bubble.GetAlpha(31, 31), 0);
    EXPECT_EQ(bubble.GetAlpha(22, 22), 255);
    EXPECT_EQ(pixel(bubble, 22, 22), wxColour(255, 100, 100)) << "the fill, off the highlight";
    wxImage unknown = SpriteManager::create_bubble_sprite("teal", 32).ConvertToImage();
    EXPECT_EQ(pixel(unknown, 22, 22), wxColour(100, 150, 255)) << "any other name is blue";
}

TEST_F(PaintingTest, APlaceholderTakesTheColourOfTheFirstKeyInItsName) {
    SpriteManager sprites(missing_assets());
    struct Case {
        const char* name;
        wxColour colour;
    };
    // "Big_Weapon" shows that case is ignored. "pet_background" holds two keys and takes the pet
    // colour, not the 50, 50, 100 of a background. A name without a key falls back to blue.
    for (auto [name, colour] : {Case{"Big_Weapon", wxColour(255, 255, 100)},
                                Case{"pet_background", wxColour(150, 255, 150)},
                                Case{"anything", wxColour(100, 150, 255)}}) {
        const wxBitmap& made = sprites.get_sprite(name);
        EXPECT_EQ(made.GetSize(), wxSize(64, 64)) << name;
        EXPECT_EQ(pixel(made.ConvertToImage(), 1, 1), colour) << name;
        // `IsSameAs` compares the shared bitmap data, not the pixels, so a second placeholder of
        // the same colour would fail.
        EXPECT_TRUE(sprites.get_sprite(name).IsSameAs(made)) << name << " is kept";
    }
}

TEST_F(PaintingTest, TheBackgroundFollowsTheArea) {
    SpriteManager sprites(missing_assets());
    // Each area gets its own flat colour in place of its picture, so one pixel names the
    // background in use.
    sprites.sprites["background_normal_gameplay"] = solid(*wxGREEN);
    sprites.sprites["background_dungeon"] = solid(*wxLIGHT_GREY);
    sprites.sprites["background_palace"] = solid(wxColour(255, 215, 0));
    PanelPainter painter(sprites);
    struct Case {
        const char* area;
        const char* flag;
        wxColour colour;
    };
    // The flags are not cleared between cases. The dungeon is therefore tested with the palace
    // flag still set, and wins. The library has no picture of its own, so the dungeon's grey
    // stays.
    for (auto [area, flag, colour] :
         {Case{nullptr, nullptr, *wxGREEN}, Case{"palace", "in_palace", wxColour(255, 215, 0)},
          Case{"dungeon", "in_dungeon", *wxLIGHT_GREY},
          Case{"library", "in_library", *wxLIGHT_GREY}}) {
        if (area) {
            game_state[area][flag] = true;
            // Entering the palace or the dungeon changes the picture and makes the last one
            // outdated; the library flag changes nothing, so no redraw is due.
            EXPECT_EQ(painter.background_outdated(), std::string(area) != "library") << area;
        }
        wxImage image = painted([&](wxDC& dc) { painter.draw_background(dc, {800, 600}); });
        EXPECT_EQ(pixel(image, 400, 300), colour) << (area ? area : "open world");
        // Drawing brings the painter up to date, which the next case relies on.
        EXPECT_FALSE(painter.background_outdated());
    }
    // A panel with no room at all is left alone rather than failing.
    painted([&](wxDC& dc) { painter.draw_background(dc, {0, 0}); }, {1, 1});
}

TEST_F(PaintingTest, KeptScaledCopiesDrawTheSameAsScalingEveryTime) {
    SpriteManager sprites;
    sprites.preload_common_sprites();
    // Time is fixed at 5.0, so both painters are given animations of the same age.
    AnimationManager animations(host, nullptr, [] { return 5.0; });
    animations.create_bubble_pop(200, 300, "blue", 1.0, 1.2);
    animations.create_bubble_pop(400, 300, "rainbow", 1.0, 1.5);
    animations.create_particle_trail(600, 300, 3000);
    // Paints twice with one painter and returns the second picture. With `keep` set, the first
    // pass fills the store of scaled copies and the second draws from it.
    auto paint_with = [&](bool keep) {
        PanelPainter painter(sprites, keep);
        painted([&](wxDC& dc) {
            painter.paint(dc, {800, 600}, animations, true);
        });  // keeps copies
        return painted([&](wxDC& dc) { painter.paint(dc, {800, 600}, animations, true); });
    };
    wxImage kept = paint_with(true);
    wxImage scaled_each_time = paint_with(false);
    // Compares the red, green and blue bytes of all 480,000 pixels, so a copy that is off by one
    // shade or one pixel fails.
    EXPECT_EQ(0, std::memcmp(kept.GetData(), scaled_each_time.GetData(), 800 * 600 * 3));

    // A sprite replaced after a paint is not drawn from an outdated copy.
    PanelPainter painter(sprites);
    painted([&](wxDC& dc) { painter.draw_background(dc, {800, 600}); });
    // The sprite is swapped directly in the map, with no call to the painter, so the painter has
    // to notice the change itself.
    sprites.sprites["background_normal_gameplay"] = solid(*wxRED);
    wxImage image = painted([&](wxDC& dc) { painter.draw_background(dc, {800, 600}); });
    EXPECT_EQ(pixel(image, 400, 300), *wxRED);
}

TEST_F(PaintingTest, FramesAreDrawnByTheirKind) {
    SpriteManager sprites(missing_assets());
    // Cyan is a marker here: finding it in the middle would mean the sprite had been drawn.
    sprites.sprites["bubble_rainbow"] = solid(*wxCYAN);
    sprites.sprites["bubble_pop_effect"] = solid(*wxWHITE);
    sprites.sprites["bubble_red"] = wxBitmap();  // a file that would not decode
    PanelPainter painter(sprites);
    using Type = FrameRecord::Type;
    // Draws one frame on a small black canvas, so a pixel that nothing covers reads 0.
    auto draw = [&](FrameRecord frame) {
        return painted([&](wxDC& dc) { painter.draw_animation_frame(dc, frame); }, {100, 100});
    };

    wxImage rainbow = draw({Type::circle, 50, 50, 10, "rainbow", 1.0, 255});
    wxColour drawn = pixel(rainbow, 50, 50);
    EXPECT_NE(drawn, *wxCYAN) << "a rainbow bubble is a plain circle";
    // The same record must give the same colour again, so a repaint does not change a bubble's
    // look.
    EXPECT_EQ(pixel(draw({Type::circle, 50, 50, 10, "rainbow", 1.0, 255}), 50, 50), drawn);

    EXPECT_EQ(pixel(draw({Type::circle, 50, 50, 10, "red", 1.0, 255}), 50, 50), *wxRED)
        << "an unusable sprite falls back to a circle";

    // A burst at alpha 25 shows about a tenth of its picture.
    wxImage faint = draw({Type::pop_effect, 50, 50, 20, "red", 1.0, 25});
    // White at alpha 25 over black comes to 255 * 25 / 255 = 25; the margin of 2 allows for
    // rounding in the blend.
    EXPECT_NEAR(faint.GetRed(50, 50), 25, 2);
    EXPECT_EQ(draw({Type::pop_effect, 50, 50, 20, "red", 1.0, 255}).GetRed(50, 50), 255);
    // The point is 30 pixels from the centre both ways, while the burst has size 20.
    EXPECT_EQ(faint.GetRed(20, 20), 0) << "outside the burst's square";

    sprites.sprites["bubble_pop_effect"] = wxBitmap();
    EXPECT_EQ(draw({Type::pop_effect, 50, 50, 20, "red", 1.0, 255}).GetRed(50, 50), 0)
        << "no burst picture, no burst";

    sprites.sprites["sparkle"] = wxBitmap();
    wxColour sparkle = pixel(draw({Type::sparkle, 50, 50, 5, "sparkle", 1.0, 255}), 50, 50);
    // Without a picture the sparkle is drawn in one of these three colours, and the test does not
    // depend on which.
    EXPECT_TRUE(sparkle == *wxWHITE || sparkle == *wxYELLOW || sparkle == wxColour(255, 215, 0));
}

TEST_F(PaintingTest, ThePanelIsLeftAloneWhileVisualEffectsAreOff) {
    initialize_game_state();
    auto* frame = test::new_frame();
    game_state["enable_visuals"] = false;
    // A colour chosen to differ from the background, so an untouched pixel can be told from a
    // painted one.
    wxColour marker(12, 34, 56);
    wxImage off = painted([&](wxDC& dc) { frame->paint_main_panel(dc); }, {800, 600}, marker);
    EXPECT_EQ(pixel(off, 5, 5), marker);

    game_state["enable_visuals"] = true;
    wxImage on = painted([&](wxDC& dc) { frame->paint_main_panel(dc); }, {800, 600}, marker);
    EXPECT_NE(pixel(on, 5, 5), marker) << "the open world's background";
    // `rfind` with position 0 can match at the start alone, so this checks the beginning of the
    // last log line and ignores what follows.
    EXPECT_EQ(file_lines("visual_debug.txt").back().rfind("Paint called - is_popping: False", 0),
              0u);
}

TEST_F(PaintingTest, PoppingRunsTheBubbleClockAtTheRateAndClosingStopsBothClocks) {
    initialize_game_state();
    game_state["bubbles_per_second"] = 120.0;
    auto* frame = test::new_frame();
    // This is the window's own host with real timers, and it hides the still one of the fixture.
    // `timer` gives null for a clock that is not running.
    WindowAnimationHost& host = *frame->animation_host;
    ASSERT_NE(host.timer(Clock::update), nullptr);
    EXPECT_EQ(host.timer(Clock::update)->GetInterval(), 50);
    EXPECT_EQ(host.timer(Clock::bubble), nullptr);

    // The call is a switch: the first starts popping and the next stops it. At 120 bubbles per
    // second the clock ticks every 500 ms.
    frame->on_pop_bubbles();
    ASSERT_NE(host.timer(Clock::bubble), nullptr);
    EXPECT_EQ(host.timer(Clock::bubble)->GetInterval(), 500);

    // A running boost doubles the rate the visual timer hands on: the bubble clock restarts.
    game_state["boost_multiplier"] = 2.0;
    game_state["boost_end_time"] = clock->seconds + 60;
    // Fires the handler directly instead of waiting for the timer. The rate becomes 120 * 2 = 240
    // and the interval halves from 500 to 250 ms.
    frame->timer->Notify();
    EXPECT_EQ(host.timer(Clock::bubble)->GetInterval(), 250);
    EXPECT_EQ(frame->animation_manager->current_bps, 240.0);

    frame->on_pop_bubbles();
    EXPECT_EQ(host.timer(Clock::bubble), nullptr);

    game_state["enable_visuals"] = false;
    frame->on_pop_bubbles();
    EXPECT_EQ(host.timer(Clock::bubble), nullptr) << "no bubbles with visual effects off";
    // Switches popping off again, so the window closes from its resting state.
    frame->on_pop_bubbles();

    frame->Close(true);
    // Read before events are pumped: wx deletes a closed window later, from the event loop, and
    // the host is reached through that window.
    EXPECT_EQ(host.timer(Clock::update), nullptr);
    pump_events(0);
}

TEST_F(PaintingTest, BubblesPopOnTheShownWindowWhilePopping) {
    initialize_game_state();
    game_state["bubbles_per_second"] = 20000.0;  // a bubble chance every 50 ms
    auto* frame = test::new_frame();
    frame->Show();
    frame->on_pop_bubbles();
    // Reads the log again on each call, because the window keeps adding to it as it paints.
    auto frames_drawn = [this] {
        auto lines = file_lines("visual_debug.txt");
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("Drawing frame: {'type': ");
        });
    };
    // Generous: a busy machine may be slow to show the window and hand out paint events.
    std::size_t most_live = 0;
    // Waits in steps of 100 ms, at most 50 of them, and stops as soon as ten bubbles have been
    // alive at once and a frame has been drawn.
    for (int waited = 0; waited < 5000 && (most_live < 10 || frames_drawn() == 0); waited += 100) {
        pump_events(100);
        // Keeps the highest number seen, since bubbles also finish and leave the list between two
        // looks.
        most_live = std::max(most_live, frame->animation_manager->animations.size());
    }
    EXPECT_GE(most_live, 10u);
    EXPECT_GT(frames_drawn(), 0) << "the panel was painted with the bubbles on it";
    frame->on_pop_bubbles();
    // Stopping clears the bubbles at once rather than letting them run out.
    EXPECT_TRUE(frame->animation_manager->animations.empty());
}

}  // namespace
}  // namespace glimmerfen::visuals
