#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rules/seams/speech.h"

namespace glimmerfen::audio {

// One way to reach a screen reader: its name for the log, and how to open it (throws when it is
// not there).
struct ScreenReaderPath {
    std::string name;
    std::function<std::unique_ptr<Speech>()> open;
};

// The first path that opens, asked in order; throws std::runtime_error naming why each failed.
std::unique_ptr<Speech> open_first_screen_reader(const std::vector<ScreenReaderPath>& paths);

// The screen readers Windows players run, in the order the game asks them: NVDA, JAWS, then any
// screen reader that reads UI Automation notifications (Narrator among them).
std::unique_ptr<Speech> open_windows_screen_reader();

}  // namespace glimmerfen::audio
