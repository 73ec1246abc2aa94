#pragma once

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>

#include <map>
#include <string>
#include <tuple>

#include "gui/visuals/animation.h"
#include "gui/visuals/sprites.h"

namespace glimmerfen::visuals {

// The background sprite of the area the player is in; the library has none of its own.
std::string background_name();

// Paints the main panel: the area's background scaled to the panel, then the current frame of every
// live animation in the order they were added. Pictures are scaled in high quality; scaled copies
// are kept for the next paint unless told otherwise (the benchmark compares both).
class PanelPainter {
  public:
    explicit PanelPainter(SpriteManager& sprites, bool keep_scaled_copies = true);

    void paint(wxDC& dc, wxSize panel, const AnimationManager& animations, bool is_popping);
    void draw_background(wxDC& dc, wxSize panel);
    void draw_animation_frame(wxDC& dc, const FrameRecord& frame);
    // True when the player has moved to an area with another background since the last paint.
    bool background_outdated() const;

  private:
    // A sprite scaled to a size, optionally with its opacity lowered; kept while the sprite under
    // that name is the same bitmap.
    wxBitmap scaled(const std::string& name, wxSize size, int alpha = 255);
    void draw_circle(wxDC& dc, const FrameRecord& frame);
    void draw_sparkle(wxDC& dc, const FrameRecord& frame);
    void draw_pop_effect(wxDC& dc, const FrameRecord& frame);

    struct Scaled {
        wxBitmap source;
        wxBitmap result;
    };
    SpriteManager& sprites_;
    bool keep_scaled_copies_;
    std::string last_background_;
    std::map<std::tuple<std::string, int, int, int>, Scaled> scaled_;
};

}  // namespace glimmerfen::visuals
