#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace glimmerfen {

// The folder where the game's own service leaves the mails it cannot send, when the game runs
// such a service on this machine; absent for a service elsewhere, whose mails are not here.
using LocalOutbox = std::optional<std::filesystem::path>;

// The six-digit code in the newest mail of `outbox` addressed to `email` (compared without case).
// Absent when the folder is missing, no mail is addressed there, or the newest such mail holds
// no code; files that are not mails are passed over.
std::optional<std::string> find_mailed_code(const std::filesystem::path& outbox,
                                            std::string_view email);

}  // namespace glimmerfen
