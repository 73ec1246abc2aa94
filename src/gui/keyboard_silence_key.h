#pragma once

#include <wx/eventfilter.h>

#include <cstdint>
#include <optional>

#include "rules/seams/silence_key.h"

namespace glimmerfen {

// The silence key (Control) on the keyboard, wherever the focus is: in the main window and in
// every dialog.
//
// Speech that blocks the window asks held() while no key event can arrive: it reads the key
// from the display, and also finds a tap, however short, still waiting in the window's event
// queue. A press that a wait has already counted stops nothing more when the window hears it
// later, so it cannot silence the next sentence too. While the window is free, the key reaches
// it as an event, which silences the sentence being spoken at once.
//
// Constructing one makes every window of the game hear the key; destroying it stops that.
class KeyboardSilenceKey : public SilenceKey, public wxEventFilter {
  public:
    KeyboardSilenceKey();
    ~KeyboardSilenceKey() override;
    KeyboardSilenceKey(const KeyboardSilenceKey&) = delete;
    KeyboardSilenceKey& operator=(const KeyboardSilenceKey&) = delete;

    bool held() override;
    int FilterEvent(wxEvent& event) override;

  private:
    // A press still queued for the window that no wait has counted yet.
    bool tap_waiting();
    bool counted(std::uint32_t event_time) const;

    // The time of the last press a wait counted, in the event clock of the window system.
    std::optional<std::uint32_t> last_counted_;
};

}  // namespace glimmerfen
