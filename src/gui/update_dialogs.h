#pragma once

#include <memory>

#include "online/update_check.h"

class wxProgressDialog;

namespace glimmerfen {

// The update's prompt, its download progress and its closing box, as a player meets them at
// start, before any window of the game exists.
class UpdateDialogs : public UpdatePrompts {
  public:
    UpdateDialogs();
    ~UpdateDialogs() override;

    bool offer_update(const std::string& current, const std::string& offered) override;
    bool download_progress(std::uint64_t done, std::uint64_t total) override;
    void download_finished() override;
    void update_started() override;

  private:
    std::unique_ptr<wxProgressDialog> progress_;
};

// "1.5 MB of 12.0 MB" and the like, for the progress dialog.
std::string download_progress_text(std::uint64_t done, std::uint64_t total);

}  // namespace glimmerfen
