/*
 * Passes save and load requests to whichever Saving the Seam holds, with a default that stores
 * nothing.
 */
#include "rules/seams/saving.h"

#include "rules/seams/seam.h"

namespace glimmerfen {

namespace {

class NoSaving : public Saving {
  public:
    void auto_save() override {}
    // False tells the caller that nothing was stored, while auto_save gives no such sign.
    bool save_game_state_to_cloud() override { return false; }
    bool load_game_state_from_cloud() override { return false; }
};

Seam<Saving, NoSaving>& installed_saving() {
    static Seam<Saving, NoSaving> seam;
    return seam;
}

}  // namespace

// Returns the previously installed object, and with it ownership, so a caller can put it back.
std::unique_ptr<Saving> install_saving(std::unique_ptr<Saving> saving) {
    return installed_saving().install(std::move(saving));
}

void auto_save() {
    installed_saving().get().auto_save();
}
bool save_game_state_to_cloud() {
    return installed_saving().get().save_game_state_to_cloud();
}
bool load_game_state_from_cloud() {
    return installed_saving().get().load_game_state_from_cloud();
}

}  // namespace glimmerfen
