/*
 * Runs the animation clocks as wxTimers on the owner window. Starting a clock stores its timer and
 * tick in clocks_ and binds on_timer to that timer's id; on_timer finds the entry by id and calls
 * its tick. A clock is running exactly while it has an entry in the map.
 */
#include "gui/visuals/window_animation_host.h"

namespace glimmerfen::visuals {

WindowAnimationHost::WindowAnimationHost(wxWindow& owner, SpriteManager& sprites)
    : owner_(owner), sprites_(sprites) {}

WindowAnimationHost::~WindowAnimationHost() {
    // Removes the bindings that point at this host, so the owner must still exist here.
    stop_clock(Clock::bubble);
    stop_clock(Clock::update);
}

std::pair<int, int> WindowAnimationHost::canvas_size() {
    wxSize size = (canvas_ ? canvas_ : &owner_)->GetClientSize();
    return {size.x, size.y};
}

void WindowAnimationHost::repaint() {
    (canvas_ ? canvas_ : &owner_)->Refresh(false);
}

void WindowAnimationHost::start_clock(Clock clock, int period_ms, std::function<void()> tick) {
    // A restart must drop the old binding before its timer is replaced, since the id is needed to
    // unbind it.
    stop_clock(clock);
    Running& running = clocks_[clock];
    running.timer = std::make_unique<wxTimer>(&owner_);
    running.tick = std::move(tick);
    owner_.Bind(wxEVT_TIMER, &WindowAnimationHost::on_timer, this, running.timer->GetId());
    running.timer->Start(period_ms);
}

void WindowAnimationHost::stop_clock(Clock clock) {
    auto found = clocks_.find(clock);
    if (found == clocks_.end()) {
        return;
    }
    found->second.timer->Stop();
    // Has to name the same id as the Bind, so it comes before the erase that destroys the timer.
    owner_.Unbind(wxEVT_TIMER, &WindowAnimationHost::on_timer, this, found->second.timer->GetId());
    clocks_.erase(found);
}

bool WindowAnimationHost::clock_running(Clock clock) {
    return clocks_.contains(clock);
}

bool WindowAnimationHost::pop_effect_usable() {
    return sprites_.is_usable("bubble_pop_effect");
}

wxTimer* WindowAnimationHost::timer(Clock clock) {
    auto found = clocks_.find(clock);
    return found == clocks_.end() ? nullptr : found->second.timer.get();
}

void WindowAnimationHost::on_timer(wxTimerEvent& event) {
    for (auto& [clock, running] : clocks_) {
        if (running.timer->GetId() == event.GetId()) {
            // The tick may restart this very clock: keep the handler alive while it runs.
            auto tick = running.tick;
            // The tick may change clocks_ and invalidate the loop's references, so the loop is
            // left straight after it.
            tick();
            return;
        }
    }
}

}  // namespace glimmerfen::visuals
