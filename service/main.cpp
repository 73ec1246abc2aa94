/*
 * Entry point of the service program: it prepares the process, parses the command line into one
 * command and runs the matching handler, whose result becomes the exit code. A usage error exits
 * with 2 and any other standard exception with 1, both with a message on standard error.
 */
#include <sodium.h>

#include <iostream>

#include "operator_commands.h"
#include "options.h"
#include "platform/file_privacy.h"
#include "run_service.h"

namespace {

using namespace glimmerfen::service;

int dispatch(const command& chosen) {
    if (std::holds_alternative<help_request>(chosen)) {
        std::cout << usage_text() << std::flush;
        return 0;
    }
    if (const auto* run = std::get_if<run_options>(&chosen)) {
        return run_service(*run);
    }
    if (const auto* restrict = std::get_if<restrict_options>(&chosen)) {
        return restrict_account(*restrict);
    }
    if (const auto* unrestrict = std::get_if<unrestrict_options>(&chosen)) {
        return unrestrict_account(*unrestrict);
    }
    if (const auto* seed = std::get_if<seed_options>(&chosen)) {
        return seed_leaderboard(*seed);
    }
    if (const auto* versions = std::get_if<save_versions_options>(&chosen)) {
        return list_save_versions(*versions);
    }
    // The last alternative is taken without a test. A new kind of command with no branch above
    // would make std::get throw, which main reports as a failure.
    return restore_save_version(std::get<restore_save_options>(chosen));
}

}  // namespace

int main(int argc, char** argv) {
    // The database holds password hashes, addresses and saves: nothing the service creates is
    // for other users of the machine.
    make_new_files_private();
    // Comes before any command, since random bytes are drawn from libsodium later. A result of 1
    // only means it was already initialised.
    if (sodium_init() < 0) {
        std::cerr << "glimmerfen-service: libsodium cannot start" << std::endl;
        return 1;
    }
    try {
        return dispatch(parse_command_line(argc, argv));
    } catch (const usage_error& error) {
        std::cerr << "glimmerfen-service: " << error.what() << "\n"
                  << "Try 'glimmerfen-service --help'." << std::endl;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "glimmerfen-service: " << error.what() << std::endl;
        return 1;
    }
}
