#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include "online/private_file.h"

namespace glimmerfen {

namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(errno ? errno : EIO, std::generic_category(),
                            what + " " + path.string());
}

}  // namespace

// Windows has no owner-only mode to set: the file lives in the user's profile (the data folder
// is under %LOCALAPPDATA%), whose ACLs keep other users out, and new files inherit them.
void write_private_file(const std::filesystem::path& path, const std::string& content) {
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    errno = 0;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        fail("cannot open", path);
    }
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    file.close();
    if (!file) {
        fail("cannot write", path);
    }
}

std::string read_private_file(const std::filesystem::path& path) {
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        fail("cannot open", path);
    }
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        fail("cannot read", path);
    }
    return content;
}

}  // namespace glimmerfen
