#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace glimmerfen {

// The files of one installation: the running program, its ".backup" and ".new" names, and the
// version file the game reads its own version from.
struct UpdatePaths {
    std::filesystem::path program;
    std::filesystem::path backup;
    std::filesystem::path downloaded;
    std::filesystem::path version_file;
};

UpdatePaths update_paths_for(const std::filesystem::path& program,
                             const std::filesystem::path& version_file);

// The replacement script for POSIX systems. It takes every path as an argument, so no path is
// ever read as shell code: $1 program, $2 backup, $3 downloaded program, $4 version file, $5 new
// version text. The version is written only after both moves succeeded, so a failed replacement
// is offered again at the next start.
const char* posix_update_script();

// The five-line batch file for Windows. `%` is doubled so that cmd reads it as itself; a path
// holding a double quote cannot be quoted in cmd and is refused with std::invalid_argument.
std::string windows_update_script(const std::string& program, const std::string& backup,
                                  const std::string& downloaded);

// Writes `script` and starts `/bin/sh script <paths…> version_text` in the program's folder, in
// its own session, without waiting. Throws std::runtime_error when it cannot.
pid_t start_update_script(const std::filesystem::path& script, const UpdatePaths& paths,
                          const std::string& version_text);

}  // namespace glimmerfen
