#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_privacy.h"

namespace glimmerfen::service {

const int NOT_INHERITED = O_CLOEXEC;

void make_new_files_private() {
    ::umask(077);
}

void keep_private(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && (info.st_mode & 077) != 0) {
        ::chmod(path.c_str(), info.st_mode & 07700);
    }
}

// access() holds for a service user and, for root too, on a read-only file system.
std::string write_refusal(const std::string& path, bool folder) {
    if (::access(path.c_str(), folder ? W_OK | X_OK : R_OK | W_OK) != 0) {
        return std::strerror(errno);
    }
    return "";
}

}  // namespace glimmerfen::service
