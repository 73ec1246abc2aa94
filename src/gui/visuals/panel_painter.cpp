/*
 * Paints the panel: first the background for the player's current area, then the current frame of
 * each animation in list order, so later ones lie on top. Each frame type has its own drawing
 * method, which uses a sprite where it can; circles and sparkles fall back to plain shapes.
 * Sprites pass through scaled, which resizes them and can keep the results for later paints. The
 * name of the last background is remembered so that background_outdated can tell when the area has
 * changed.
 */
#include "gui/visuals/panel_painter.h"

#include <wx/brush.h>
#include <wx/pen.h>

#include <functional>

#include "rules/game_tick.h"
#include "rules/support/debug_log.h"

namespace glimmerfen::visuals {

namespace {

void trace(const std::string& line) {
    trace_visuals(line);
}

const char* flag_text(bool flag) {
    return flag ? "True" : "False";
}

struct CircleColor {
    std::string_view name;
    wxColour colour;
};

// Built on the first call rather than at program start, when wxWidgets' stock colours may not be
// ready yet.
const CircleColor* circle_colors() {
    static const CircleColor colors[] = {
        {"red", *wxRED},
        {"orange", wxColour(255, 165, 0)},
        {"yellow", *wxYELLOW},
        {"green", *wxGREEN},
        {"blue", *wxBLUE},
        {"indigo", wxColour(75, 0, 130)},
        {"violet", wxColour(238, 130, 238)},
    };
    return colors;
}
// Must equal the length of the array above, since the pointer returned there carries no size. It
// bounds the name search and the rainbow pick.
constexpr std::size_t CIRCLE_COLOR_COUNT = 7;

wxColour circle_color(std::string_view name) {
    for (std::size_t i = 0; i < CIRCLE_COLOR_COUNT; ++i) {
        if (circle_colors()[i].name == name) {
            return circle_colors()[i].colour;
        }
    }
    // A name outside the table is drawn in blue.
    return *wxBLUE;
}

// The same place always gets the same colour during a run, so a rainbow bubble does not flicker.
std::size_t place_hash(const FrameRecord& frame) {
    // Only the sum counts, so bubbles at (10, 20) and (20, 10) share a colour.
    return std::hash<std::string>{}(std::to_string(frame.x + frame.y));
}

}  // namespace

// The dungeon is tested first and wins if both flags are set.
std::string background_name() {
    AreaFlags areas = read_area_flags();
    if (areas.in_dungeon) {
        return "background_dungeon";
    }
    return areas.in_palace ? "background_palace" : "background_normal_gameplay";
}

PanelPainter::PanelPainter(SpriteManager& sprites, bool keep_scaled_copies)
    : sprites_(sprites), keep_scaled_copies_(keep_scaled_copies) {}

void PanelPainter::paint(wxDC& dc, wxSize panel, const AnimationManager& animations,
                         bool is_popping) {
    draw_background(dc, panel);
    trace(std::string("Paint called - is_popping: ") + flag_text(is_popping) +
          ", animations: " + std::to_string(animations.animations.size()));
    // Read once, so all animations are drawn for the same moment.
    double now = animations.now();
    for (const auto& [name, animation] : animations.animations) {
        // An animation without frames gives nullptr and is passed over.
        if (const FrameRecord* frame = animation.get_current_frame(now)) {
            trace("Drawing frame: " + describe(*frame));
            draw_animation_frame(dc, *frame);
        }
    }
}

void PanelPainter::draw_background(wxDC& dc, wxSize panel) {
    std::string name = background_name();
    // Stored before the sprite is checked, so a missing picture does not make background_outdated
    // report a change again after each paint.
    last_background_ = name;
    trace("Drawing background: " + name);
    const wxBitmap& background = sprites_.get_sprite(name);
    if (!background.IsOk()) {
        trace("Background sprite NOT found: " + name);
        return;
    }
    trace("Background sprite found: (" + std::to_string(background.GetWidth()) + ", " +
          std::to_string(background.GetHeight()) + ")");
    // A panel without area, such as a collapsed window, has no valid size to scale to.
    if (panel.x > 0 && panel.y > 0) {
        dc.DrawBitmap(scaled(name, panel), 0, 0, false);
    }
}

// Before the first paint there is no stored name, and the answer is false.
bool PanelPainter::background_outdated() const {
    return !last_background_.empty() && last_background_ != background_name();
}

void PanelPainter::draw_animation_frame(wxDC& dc, const FrameRecord& frame) {
    switch (frame.type) {
        case FrameRecord::Type::circle:
            draw_circle(dc, frame);
            break;
        case FrameRecord::Type::sparkle:
            draw_sparkle(dc, frame);
            break;
        case FrameRecord::Type::pop_effect:
            draw_pop_effect(dc, frame);
            break;
    }
}

// The size is a radius: a frame of size 30 at (100, 100) fills a 60 pixel square from (70, 70),
// whether as a sprite or, apart from the pen's width, as a plain circle.
void PanelPainter::draw_circle(wxDC& dc, const FrameRecord& frame) {
    std::string name = "bubble_" + frame.color;
    bool usable = sprites_.is_usable(name);
    trace("Looking for sprite: " + name + ", found: " + flag_text(usable));
    if (frame.size <= 0) {
        return;
    }
    // The rainbow sprite is never used: a rainbow bubble is a circle in one of the colours.
    if (usable && frame.color != "rainbow") {
        wxSize side(2 * frame.size, 2 * frame.size);
        dc.DrawBitmap(scaled(name, side), frame.x - frame.size, frame.y - frame.size, true);
        return;
    }
    wxColour colour = frame.color == "rainbow"
                          ? circle_colors()[place_hash(frame) % CIRCLE_COLOR_COUNT].colour
                          : circle_color(frame.color);
    dc.SetBrush(wxBrush(colour));
    dc.SetPen(wxPen(colour, 2));
    dc.DrawCircle(frame.x, frame.y, frame.size);
}

// The sprite's side is four times the size, so size 5 gives 20 pixels, centred on the point. The
// fallback is a diamond half as wide, its corners one size away from the centre, in white, yellow
// or gold by place.
void PanelPainter::draw_sparkle(wxDC& dc, const FrameRecord& frame) {
    if (frame.size <= 0) {
        return;
    }
    if (sprites_.is_usable("sparkle")) {
        wxSize side(4 * frame.size, 4 * frame.size);
        dc.DrawBitmap(scaled("sparkle", side), frame.x - 2 * frame.size, frame.y - 2 * frame.size,
                      true);
        return;
    }
    static const wxColour colours[] = {*wxWHITE, *wxYELLOW, wxColour(255, 215, 0)};
    const wxColour& colour = colours[place_hash(frame) % 3];
    wxPoint corners[] = {{frame.x, frame.y - frame.size},
                         {frame.x + frame.size, frame.y},
                         {frame.x, frame.y + frame.size},
                         {frame.x - frame.size, frame.y}};
    dc.SetBrush(wxBrush(colour));
    dc.SetPen(wxPen(colour, 1));
    dc.DrawPolygon(4, corners);
}

// There is no fallback shape here, because bubble_pop_frames makes circles instead when the
// picture is unusable. The test still matters if that changes after the frames were made.
void PanelPainter::draw_pop_effect(wxDC& dc, const FrameRecord& frame) {
    if (frame.size <= 0 || !sprites_.is_usable("bubble_pop_effect")) {
        return;
    }
    wxSize side(2 * frame.size, 2 * frame.size);
    dc.DrawBitmap(scaled("bubble_pop_effect", side, frame.alpha), frame.x - frame.size,
                  frame.y - frame.size, true);
}

// A copy is kept per name, size and alpha. It is reused only while the sprite is still the same
// bitmap it was made from, so a reloaded sprite is scaled anew and replaces the old entry.
wxBitmap PanelPainter::scaled(const std::string& name, wxSize size, int alpha) {
    const wxBitmap& source = sprites_.get_sprite(name);
    auto key = std::make_tuple(name, size.x, size.y, alpha);
    if (keep_scaled_copies_) {
        auto kept = scaled_.find(key);
        if (kept != scaled_.end() && kept->second.source.IsSameAs(source)) {
            return kept->second.result;
        }
    }
    wxImage image = source.ConvertToImage().Scale(size.x, size.y, wxIMAGE_QUALITY_HIGH);
    if (alpha < 255) {
        // An image without an alpha channel has no opacity bytes to change, so one is created
        // first.
        if (!image.HasAlpha()) {
            image.InitAlpha();
        }
        unsigned char* opacity = image.GetAlpha();
        for (int i = 0, n = size.x * size.y; i < n; ++i) {
            // Multiplies the sprite's own opacity, which keeps its soft edges: 200 at alpha 153
            // becomes 120, and a fully transparent pixel stays at 0.
            opacity[i] = static_cast<unsigned char>(opacity[i] * alpha / 255);
        }
    }
    wxBitmap result(image);
    if (keep_scaled_copies_) {
        scaled_[key] = {source, result};
    }
    return result;
}

}  // namespace glimmerfen::visuals
