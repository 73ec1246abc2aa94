#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace glimmerfen::service {

// Restrictions are set by operator commands in another process. Each such command touches a
// marker file in the data folder; the running service looks at the marker every second and, when
// it moved, reads which accounts are restricted now, so that a banned player leaves the
// leaderboard at once rather than at that player's next request.
class restriction_watch {
  public:
    explicit restriction_watch(std::string data_dir);

    // The accounts restricted now: at the first call, then only after the marker moved.
    std::optional<std::vector<std::int64_t>> restricted_if_changed();

  private:
    std::string data_dir_;
    bool first_ = true;
    std::optional<std::filesystem::file_time_type> seen_;
};

// For the operator commands, after they changed a restriction.
void note_restriction_change(const std::string& data_dir);

}  // namespace glimmerfen::service
