#pragma once

#include "options.h"

namespace glimmerfen::service {

// Each answers the process exit status and says what it did on standard output.
int restrict_account(const restrict_options& options);
int unrestrict_account(const unrestrict_options& options);
int seed_leaderboard(const seed_options& options);
// For support requests: a player's earlier saves, and putting one of them back.
int list_save_versions(const save_versions_options& options);
int restore_save_version(const restore_save_options& options);

}  // namespace glimmerfen::service
