#include "online/update_script.h"

#include <stdexcept>

namespace glimmerfen {

namespace {

constexpr const char* POSIX_SCRIPT =
    "#!/bin/sh\n"
    "# Replaces the game once it has ended: $1 program, $2 backup, $3 new program,\n"
    "# $4 version file, $5 version text.\n"
    "trap 'rm -f -- \"$0\"' EXIT\n"
    "sleep 2\n"
    "mv -f -- \"$1\" \"$2\" || exit 1\n"
    "if ! mv -f -- \"$3\" \"$1\"; then\n"
    "    mv -f -- \"$2\" \"$1\"\n"
    "    exit 1\n"
    "fi\n"
    "printf '%s\\n' \"$5\" > \"$4\"\n";

// Inside double quotes cmd takes & | < > ^ as they are, and ! too with delayed expansion off;
// only % still expands, so it is doubled.
std::string batch_quoted(const std::filesystem::path& path) {
    const std::string text = path.string();
    for (unsigned char c : text) {
        if (c == '"' || c < 0x20) {
            throw std::invalid_argument(
                "a path holding a double quote or a control character "
                "cannot be given to cmd: " +
                text);
        }
    }
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '%') {
            quoted += '%';
        }
    }
    return quoted + "\"";
}

}  // namespace

UpdatePaths update_paths_for(const std::filesystem::path& program,
                             const std::filesystem::path& version_file) {
    std::filesystem::path absolute = std::filesystem::absolute(program);
    return {absolute, absolute.string() + ".backup", absolute.string() + ".new",
            std::filesystem::absolute(version_file)};
}

const char* posix_update_script() {
    return POSIX_SCRIPT;
}

// Each step is judged by whether the files are where they should be, not by move's exit code:
// some cmd implementations leave the error level untouched when a move fails. The script names
// itself in full rather than through %~f0, whose expansion some of them read a second time.
std::string windows_update_script(const UpdatePaths& paths, const std::filesystem::path& script) {
    const std::string program = batch_quoted(paths.program);
    const std::string backup = batch_quoted(paths.backup);
    const std::string version_file = batch_quoted(paths.version_file);
    const std::string new_version = batch_quoted(paths.version_file.string() + ".new");
    const std::string lines[] = {
        "@echo off",
        "chcp 65001 >nul",
        "setlocal DisableDelayedExpansion",
        "timeout /t 2 /nobreak >nul",
        "move /y " + program + " " + backup + " >nul",
        "if exist " + program + " goto end",
        "move /y " + batch_quoted(paths.downloaded) + " " + program + " >nul",
        "if not exist " + program + " goto restore",
        "move /y " + new_version + " " + version_file + " >nul",
        "goto end",
        ":restore",
        "move /y " + backup + " " + program + " >nul",
        ":end",
        "del " + batch_quoted(script),
    };
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

}  // namespace glimmerfen
