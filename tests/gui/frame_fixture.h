#pragma once

#include "gui/glimmerfen_frame.h"
#include "gui_testing.h"
#include "rules_fixture.h"

namespace glimmerfen::test {

// A rules fixture for window tests: windows a test leaves open are destroyed after it.
class GuiTest : public RulesTest {
  protected:
    void TearDown() override;
};

// A main window whose one-second game tick is stopped: the tick draws from the scripted random
// source, speaks and saves, so a real one firing during a test's wait would make the test depend on
// how fast the machine is. A test of the tick calls its Notify by hand.
GlimmerfenFrame* new_frame(GlimmerfenFrame::LoginStep login_step = nullptr);

}  // namespace glimmerfen::test
