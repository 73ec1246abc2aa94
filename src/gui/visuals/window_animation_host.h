#pragma once

#include <wx/timer.h>
#include <wx/window.h>

#include <functional>
#include <map>
#include <memory>

#include "gui/visuals/animation.h"
#include "gui/visuals/sprites.h"

namespace glimmerfen::visuals {

// The animation engine's window: the clocks are timers owned by the main window, each event going
// to its own handler only; bubbles are placed within, and repaints go to, the panel they are drawn
// on (the window itself until the panel exists).
class WindowAnimationHost : public AnimationHost {
  public:
    WindowAnimationHost(wxWindow& owner, SpriteManager& sprites);
    ~WindowAnimationHost() override;
    WindowAnimationHost(const WindowAnimationHost&) = delete;
    WindowAnimationHost& operator=(const WindowAnimationHost&) = delete;

    void set_canvas(wxWindow* canvas) { canvas_ = canvas; }

    std::pair<int, int> canvas_size() override;
    void repaint() override;
    void start_clock(Clock clock, int period_ms, std::function<void()> tick) override;
    void stop_clock(Clock clock) override;
    bool clock_running(Clock clock) override;
    bool pop_effect_usable() override;

    // The timer behind a clock, or nullptr when it is not running.
    wxTimer* timer(Clock clock);

  private:
    struct Running {
        std::unique_ptr<wxTimer> timer;
        std::function<void()> tick;
    };
    void on_timer(wxTimerEvent& event);

    wxWindow& owner_;
    wxWindow* canvas_ = nullptr;
    SpriteManager& sprites_;
    std::map<Clock, Running> clocks_;
};

}  // namespace glimmerfen::visuals
