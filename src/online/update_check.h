#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "online/update_fetch.h"
#include "online/update_signature.h"

namespace glimmerfen {

// Where an update comes from and what it replaces.
struct UpdateSetup {
    std::string host_url;  // base URL of the update host, no trailing slash
    std::filesystem::path program;
    std::filesystem::path version_file;  // read for the local version, written once installed
    std::filesystem::path script;        // the replacement script, in the working directory
    PublisherKey key = publisher_key();
    FetchLimits version_limits{5'000, 5'000, 5, 1024};
    FetchLimits signature_limits{5'000, 5'000, 5, 1024};
    FetchLimits program_limits{10'000, 0, 60, 512ull * 1024 * 1024};
};

// What the player sees of an update; the GUI implements it with message boxes and a progress
// dialog, tests with a script.
class UpdatePrompts {
  public:
    virtual ~UpdatePrompts() = default;
    virtual bool offer_update(const std::string& current, const std::string& offered) = 0;
    // Bytes done and the total (0 when unknown); false cancels the download.
    virtual bool download_progress(std::uint64_t done, std::uint64_t total) = 0;
    virtual void download_finished() = 0;
    virtual void update_started() = 0;
};

// The update host from config.json's `update_host_url` or UPDATE_HOST_URL (which wins); empty
// when neither is set, and then no check is made at all.
std::string read_update_host_url();

// The running game's own setup: the host from read_update_host_url, the running program, the
// version file in the resource directory, the script in the working directory. nullopt when no
// host is set, the running program cannot be found or a system package installed the game (then
// no check is made).
std::optional<UpdateSetup> game_update_setup();

// The local version text, trimmed; throws std::runtime_error when the file cannot be read.
std::string read_local_version(const std::filesystem::path& version_file);

// A version published by the host: short, one line, printable and not empty once trimmed.
std::optional<std::string> usable_version_text(const std::string& body);

// The whole check, prompt, download, verification and start of the replacement. True when the
// replacement has started and the game must end; false in every other case, with any failure
// logged as "Update check failed: …" and nothing left behind by a refused download.
bool run_update_check(const UpdateSetup& setup, UpdatePrompts& prompts);

}  // namespace glimmerfen
