/*
 * Forwards save and load calls to one installed object; until another is installed, saves do
 * nothing and cloud calls report false.
 */
#include "rules/saving.h"

namespace glimmerfen {

namespace {

class NoSaving : public Saving {
  public:
    void auto_save() override {}
    bool save_game_state_to_cloud() override { return false; }
    bool load_game_state_from_cloud() override { return false; }
};

std::unique_ptr<Saving>& installed_saving() {
    // Built on first use, so it is ready however early a caller asks.
    static std::unique_ptr<Saving> saving = std::make_unique<NoSaving>();
    return saving;
}

}  // namespace

std::unique_ptr<Saving> install_saving(std::unique_ptr<Saving> saving) {
    // Null restores the default, so the forwarding functions can dereference without a check.
    if (!saving) {
        saving = std::make_unique<NoSaving>();
    }
    installed_saving().swap(saving);
    return saving;
}

void auto_save() {
    installed_saving()->auto_save();
}
bool save_game_state_to_cloud() {
    return installed_saving()->save_game_state_to_cloud();
}
bool load_game_state_from_cloud() {
    return installed_saving()->load_game_state_from_cloud();
}

}  // namespace glimmerfen
