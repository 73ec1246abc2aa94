#pragma once

#include "rules/silence_key.h"

namespace glimmerfen {

// The silence key as the keyboard holds it now, read straight from the display: speech that
// blocks the window asks it while no key event can arrive.
class KeyboardSilenceKey : public SilenceKey {
  public:
    bool held() override;
};

}  // namespace glimmerfen
