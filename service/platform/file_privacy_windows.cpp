#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

#include "platform/file_privacy.h"

namespace glimmerfen::service {

const int NOT_INHERITED = O_NOINHERIT | O_BINARY;

void make_new_files_private() {}

void keep_private(const std::string&) {}

// Windows knows read-only files; a folder's read-only mark means nothing to writers, so a folder
// only has to exist here, and a refusal to write in it shows when the database is opened.
std::string write_refusal(const std::string& path, bool folder) {
    if (::_access(path.c_str(), folder ? 0 : 6) != 0) {
        return std::strerror(errno);
    }
    return "";
}

}  // namespace glimmerfen::service
