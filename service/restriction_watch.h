#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "storage/session_news.h"

namespace glimmerfen::service {

// What tells one look at the marker from the next: its time of change and its size.
struct marker_stamp {
    std::filesystem::file_time_type modified;
    std::uintmax_t size = 0;
    bool operator==(const marker_stamp&) const = default;
};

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
    std::optional<marker_stamp> seen_;
};

// The same marker, looked at before every answer from the sessions kept in memory (a look is one
// stat of the file), so that a restricted player is refused at the very next request. Only one
// service runs on a data folder, and it ends its sessions itself; an operator's restriction is
// the only change that comes from outside.
class restriction_marker_news : public session_news_source {
  public:
    explicit restriction_marker_news(const std::string& data_dir);
    session_news take_news() override;

  private:
    std::string path_;
    std::mutex mutex_;
    std::optional<marker_stamp> seen_;
};

// For the operator commands, after they changed a restriction.
void note_restriction_change(const std::string& data_dir);

}  // namespace glimmerfen::service
