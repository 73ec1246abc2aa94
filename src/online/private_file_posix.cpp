#include "online/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace glimmerfen {

namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

void create_parent(const std::filesystem::path& path) {
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
}

// Opened for its owner alone; a link planted at the path is refused rather than followed.
FileDescriptor open_private(const std::filesystem::path& path) {
    FileDescriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (file.get() < 0) {
        fail("cannot open", path);
    }
    // An older file may carry wider permissions than the mode given to open().
    if (::fchmod(file.get(), 0600) != 0) {
        fail("cannot restrict", path);
    }
    return file;
}

void write_all(const FileDescriptor& file, const std::string& content,
               const std::filesystem::path& path) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t written = ::write(file.get(), data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot write", path);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

// A rename is on disk only once its folder is; a folder that cannot be flushed still holds the
// file, so this never fails the write.
void flush_folder(const std::filesystem::path& folder) {
    FileDescriptor handle(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.get() >= 0) {
        ::fsync(handle.get());
    }
}

}  // namespace

void write_private_file(const std::filesystem::path& path, const std::string& content) {
    create_parent(path);
    FileDescriptor file = open_private(path);
    write_all(file, content, path);
}

void write_private_file_atomically(const std::filesystem::path& path, const std::string& content) {
    create_parent(path);
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    // Created afresh, so that no file of that name, whoever's, is ever overwritten or removed.
    FileDescriptor file(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (file.get() < 0) {
        fail("cannot create", temporary);
    }
    try {
        write_all(file, content, temporary);
        if (::fsync(file.get()) != 0) {
            fail("cannot flush", temporary);
        }
        if (::rename(temporary.c_str(), path.c_str()) != 0) {
            fail("cannot rename", temporary);
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    flush_folder(path.parent_path());
}

std::string read_private_file(const std::filesystem::path& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        fail("cannot open", path);
    }
    std::string content;
    char buffer[4096];
    for (;;) {
        ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot read", path);
        }
        if (count == 0) {
            return content;
        }
        content.append(buffer, static_cast<std::size_t>(count));
    }
}

}  // namespace glimmerfen
