/*
 * Writes the POSIX replacement script to disk and spawns /bin/sh on it, returning the child's
 * process id without waiting for it. The paths and the version text travel as separate arguments,
 * in the order the script numbers them. If the spawn fails, the script file is removed again and
 * the error is thrown.
 */
#include <fcntl.h>
#include <spawn.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "online/update_script.h"

extern char** environ;

namespace glimmerfen {

namespace {

// The stream is closed before it is tested, since buffered text may reach the disk only then and a
// full disk would otherwise go unnoticed.
void write_script(const std::filesystem::path& script) {
    std::ofstream out(script, std::ios::binary | std::ios::trunc);
    out << posix_update_script();
    out.close();
    if (!out) {
        throw std::runtime_error("could not write " + script.string());
    }
}

// Owns the two spawn objects for the length of one call. A copy would destroy them twice, so
// copying is disabled.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    explicit SpawnSetup(const std::filesystem::path& working_dir) {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        // Its own session, no terminal and no shared output: the script outlives the game.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        // The child changes folder before sh opens the script, which is why start_update_script
        // makes the script's path absolute first.
        posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
        for (int fd : {0, 1, 2}) {
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY,
                                             0);
        }
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

const char* update_script_name() {
    return "update.sh";
}

pid_t start_update_script(const std::filesystem::path& script, const UpdatePaths& paths,
                          const std::string& version_text) {
    const std::filesystem::path script_path = std::filesystem::absolute(script);
    write_script(script_path);
    // Order matters: sh takes the script path as $0, which the script deletes on exit, and the
    // five entries after it become $1 to $5.
    std::vector<std::string> arguments = {"/bin/sh",
                                          script_path.string(),
                                          paths.program.string(),
                                          paths.backup.string(),
                                          paths.downloaded.string(),
                                          paths.version_file.string(),
                                          version_text};
    // These pointers lead into the strings of `arguments`, which must stay unchanged until
    // posix_spawn returns; the null pointer marks the end of the list.
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    SpawnSetup setup(paths.program.parent_path());
    pid_t child = 0;
    int failure =
        posix_spawn(&child, "/bin/sh", &setup.actions, &setup.attributes, argv.data(), environ);
    // posix_spawn returns the error number itself, so errno is not consulted. The script never ran
    // to delete itself, and a failed removal must not hide the spawn error.
    if (failure != 0) {
        std::error_code ignored;
        std::filesystem::remove(script_path, ignored);
        throw std::runtime_error("could not start the update script: " +
                                 std::string(std::strerror(failure)));
    }
    return child;
}

}  // namespace glimmerfen
