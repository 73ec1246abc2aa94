#pragma once

#include <memory>

namespace glimmerfen {

// Where the game is kept between runs. The online layer installs the cloud save; without it
// nothing is stored.
class Saving {
  public:
    virtual ~Saving() = default;
    virtual void auto_save() = 0;
    virtual bool save_game_state_to_cloud() = 0;
    virtual bool load_game_state_from_cloud() = 0;
};

std::unique_ptr<Saving> install_saving(std::unique_ptr<Saving> saving);

// Called by every rule after a change worth keeping; never reports a failure.
void auto_save();
bool save_game_state_to_cloud();
bool load_game_state_from_cloud();

}  // namespace glimmerfen
