#pragma once

#include "gui_testing.h"
#include "rules_fixture.h"

namespace glimmerfen::test {

// A rules fixture for window tests: windows a test leaves open are destroyed after it.
class GuiTest : public RulesTest {
  protected:
    void TearDown() override;
};

}  // namespace glimmerfen::test
