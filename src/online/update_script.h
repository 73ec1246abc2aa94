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

// The batch file for Windows, in the order of the POSIX script: wait, keep the program as
// ".backup", move the new one into place (putting the old one back when that fails), then move
// the new version file "<version file>.new", which the game wrote, over the version file, and
// delete itself (by its own path, written out like the others). cmd reads it as UTF-8 (it switches
// its code page first) with delayed expansion off, every path in double quotes, `%` doubled so that
// cmd reads it as itself; a path holding a double quote or a control character cannot be written
// safely and is refused with std::invalid_argument.
std::string windows_update_script(const UpdatePaths& paths, const std::filesystem::path& script);

// "update.sh", or "update.bat" on Windows.
const char* update_script_name();

// Writes the script and starts it in the program's folder without waiting: `/bin/sh script
// <paths…> version_text`, in its own session; on Windows cmd.exe runs the batch file with no
// window, after the version text was written to "<version file>.new". Throws
// std::runtime_error (std::invalid_argument for a path cmd cannot be given) when it cannot.
pid_t start_update_script(const std::filesystem::path& script, const UpdatePaths& paths,
                          const std::string& version_text);

}  // namespace glimmerfen
