#pragma once

#include <memory>

namespace glimmerfen {

// Whether the player holds the silence key (Control) at this moment. Speech that blocks the
// window while it waits asks this itself, since the window cannot see a key press until the wait
// is over. The window installs the keyboard's state; tests install a key they hold by hand.
class SilenceKey {
  public:
    virtual ~SilenceKey() = default;
    virtual bool held() = 0;
};

// Installing nullptr puts back a key that is never held.
std::unique_ptr<SilenceKey> install_silence_key(std::unique_ptr<SilenceKey> key);

bool silence_key_held();

}  // namespace glimmerfen
