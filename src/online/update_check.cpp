/*
 * Checks an update host for a different version of the game and, if the player agrees, downloads
 * it and starts the script that installs it. game_update_setup gathers the places and URL, or
 * returns nullopt when updating does not apply. run_update_check then compares versions, asks
 * through UpdatePrompts and calls install_update, which fetches the signature, downloads,
 * verifies, makes the file executable and starts the script, in that order. Failures travel as
 * exceptions up to run_update_check, which logs them and returns false.
 */
#include "online/update_check.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "online/http_client.h"
#include "online/update_script.h"
#include "rules/support/config_file.h"
#include "rules/support/debug_log.h"
#include "rules/support/paths.h"
#include "rules/support/platform_paths.h"
#include "rules/support/trace_file.h"

namespace glimmerfen {

namespace {

// In bytes, measured after surrounding blanks are trimmed.
constexpr size_t MAX_VERSION_LENGTH = 64;
constexpr const char* PROGRAM_NAME_ON_HOST = "Glimmerfen.exe";

// A reason fit for the log; the check ends with the game starting as usual.
class UpdateFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n\f\v";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return "";
    }
    // The last position is inclusive, hence the + 1: in " 1.2\n" first is 1 and the last is 3, so
    // 3 characters, "1.2", are kept.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string fetch_offered_version(const UpdateSetup& setup) {
    SmallReply reply = fetch_small_file(setup.host_url + "/version.txt", setup.version_limits);
    // The body is looked at only for status 200, so an error page is not taken for a version. A
    // 200 with unusable text fails too, with "HTTP 200" as its reason.
    auto version = reply.status == 200 ? usable_version_text(reply.body) : std::nullopt;
    if (!version) {
        throw UpdateFailure("HTTP " + std::to_string(reply.status));
    }
    return *version;
}

std::string fetch_signature(const UpdateSetup& setup) {
    SmallReply reply = fetch_small_file(setup.host_url + "/" + PROGRAM_NAME_ON_HOST + ".sig",
                                        setup.signature_limits);
    if (reply.status != 200) {
        throw UpdateFailure("HTTP " + std::to_string(reply.status) + " for the signature");
    }
    return reply.body;
}

void remove_quietly(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

// The download lands under the ".new" name, readable by its owner only and not executable
// until its signature has been checked.
void download_program(const UpdateSetup& setup, const UpdatePaths& paths, UpdatePrompts& prompts) {
    // Clears what an earlier attempt left under this name, so the download starts as a new file.
    remove_quietly(paths.downloaded);
    std::ofstream out(paths.downloaded, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw UpdateFailure("could not write " + paths.downloaded.string());
    }
    // Set while the file is still empty, before a byte from the host is written.
    std::filesystem::permissions(
        paths.downloaded, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    long status = fetch_from_update_host(
        setup.host_url + "/" + PROGRAM_NAME_ON_HOST, setup.program_limits,
        [&out](const char* data, size_t size) { return bool(out.write(data, size)); },
        [&prompts](std::uint64_t done, std::uint64_t total) {
            return prompts.download_progress(done, total);
        });
    out.close();
    // Buffered data may reach the disk only on close, so a full disk can show up as late as here;
    // testing before the close would miss it.
    if (!out) {
        throw UpdateFailure("could not write " + paths.downloaded.string());
    }
    if (status != 200) {
        throw UpdateFailure("HTTP " + std::to_string(status) + " for the program");
    }
}

void make_executable(const std::filesystem::path& file) {
    using std::filesystem::perms;
    // The add option keeps the owner's read and write permissions, which replacing would drop.
    std::filesystem::permissions(file,
                                 perms::owner_exec | perms::group_read | perms::group_exec |
                                     perms::others_read | perms::others_exec,
                                 std::filesystem::perm_options::add);
}

bool install_update(const UpdateSetup& setup, const std::string& offered, UpdatePrompts& prompts) {
    const UpdatePaths paths = update_paths_for(setup.program, setup.version_file);
    try {
        // Fetched before the program, so an absent signature ends the update without the large
        // download.
        const std::string signature = fetch_signature(setup);
        download_program(setup, paths, prompts);
        prompts.download_finished();
        if (!verify_release_signature(paths.downloaded, signature, setup.key)) {
            throw UpdateFailure("the download's signature does not match the publisher's key");
        }
        make_executable(paths.downloaded);
        start_update_script(setup.script, paths, offered);
    } catch (...) {
        // Runs for a failure at any step above, so download_finished can come a second time, as
        // after a signature mismatch, or without any progress before it. UpdatePrompts has to cope
        // with both.
        prompts.download_finished();
        remove_quietly(paths.downloaded);
        throw;
    }
    // Outside the try block: once the script has started, the downloaded file belongs to it and
    // must not be removed here.
    prompts.update_started();
    return true;
}

}  // namespace

std::optional<UpdateSetup> game_update_setup() {
    UpdateSetup setup;
    setup.host_url = read_update_host_url();
    if (setup.host_url.empty()) {
        return std::nullopt;
    }
    // A packaged game's files belong to the system, which updates them with the rest of the
    // system's packages: the player could not replace them, and should not be asked.
    if (file_places().layout == InstallLayout::system_package) {
        debug_log("Update check skipped: the system's package manager updates this game");
        return std::nullopt;
    }
    setup.program = executable_path();
    if (setup.program.empty()) {
        debug_log("Update check failed: cannot find the running program");
        return std::nullopt;
    }
    // Read and written in the same place, so an installed update is not offered again.
    setup.version_file = resource_dir() / "version.txt";
    std::error_code error;
    // If the current directory cannot be determined, current_path returns an empty path and the
    // bare script name remains.
    setup.script = std::filesystem::current_path(error) / update_script_name();
    return setup;
}

std::string read_update_host_url() {
    if (const char* from_environment = std::getenv("UPDATE_HOST_URL");
        from_environment && *from_environment) {
        return without_trailing_slashes(from_environment);
    }
    std::error_code error;
    const auto path = config_file_path();
    if (!std::filesystem::exists(path, error)) {
        return "";
    }
    try {
        return without_trailing_slashes(read_text(read_config_file(path), "update_host_url", ""));
    } catch (const std::exception&) {
        return "";
    }
}

std::string read_local_version(const std::filesystem::path& version_file) {
    std::ifstream in(version_file, std::ios::binary);
    if (!in) {
        throw UpdateFailure("cannot read " + version_file.string());
    }
    return trimmed(std::string(std::istreambuf_iterator<char>(in), {}));
}

std::optional<std::string> usable_version_text(const std::string& body) {
    std::string version = trimmed(body);
    if (version.empty() || version.size() > MAX_VERSION_LENGTH) {
        return std::nullopt;
    }
    for (unsigned char c : version) {
        // Printable ASCII passes, inner spaces included. The loop variable is unsigned so that
        // bytes above 0x7f compare as large values, not negative ones.
        if (c < 0x20 || c > 0x7e) {
            return std::nullopt;
        }
    }
    return version;
}

bool run_update_check(const UpdateSetup& setup, UpdatePrompts& prompts) {
    try {
        // Read before anything is fetched, so an unreadable version file ends the check without a
        // request to the host.
        const std::string current = read_local_version(setup.version_file);
        const std::string offered = fetch_offered_version(setup);
        // Versions are compared as plain text with no notion of newer or older: with "1.5"
        // installed, an offered "1.4" is put to the player as well. Equal texts end the check
        // without a prompt.
        if (offered == current || !prompts.offer_update(current, offered)) {
            return false;
        }
        return install_update(setup, offered, prompts);
    } catch (const std::exception& failure) {
        debug_log(std::string("Update check failed: ") + failure.what());
        // Nothing of the game runs yet to write the line out soon; a player or tester looking
        // for why the update was refused finds it at once.
        flush_trace_files();
        return false;
    }
}

}  // namespace glimmerfen
