#include "rules/support/trace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "rules/support/open_flags.h"

namespace glimmerfen {

namespace {

constexpr std::size_t FLUSH_BYTES = 64 * 1024;
constexpr auto FLUSH_AGE = std::chrono::seconds(1);

using SteadyClock = std::chrono::steady_clock;

class TraceFile {
  public:
    explicit TraceFile(std::string name) : name_(std::move(name)) {}
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;
    ~TraceFile() { close(); }

    bool append(std::string_view line, std::string* error) {
        std::optional<std::uintmax_t> on_disk = fd_ >= 0 ? size_if_still_named() : std::nullopt;
        if (!on_disk) {
            close();
            if (!open(error)) {
                return false;
            }
            on_disk = opened_size_;
        }
        std::uintmax_t size = *on_disk + pending_.size();
        std::uintmax_t added = line.size() + 1;
        if (size > 0 && size + added > TRACE_FILE_LIMIT && !rotate(error)) {
            return false;
        }
        pending_.append(line);
        pending_.push_back('\n');
        if (pending_.size() >= FLUSH_BYTES || SteadyClock::now() - last_flush_ >= FLUSH_AGE) {
            flush();
        }
        return true;
    }

    void flush() {
        last_flush_ = SteadyClock::now();
        std::size_t written = 0;
        while (fd_ >= 0 && written < pending_.size()) {
            ssize_t count = ::write(fd_, pending_.data() + written, pending_.size() - written);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                break;  // a full disk loses trace lines, never the game
            }
            written += static_cast<std::size_t>(count);
        }
        pending_.clear();
    }

  private:
    // The size on disk of the open file while the name still leads to it. The file may have been
    // removed, replaced or, for a relative name, left behind by a change of working directory:
    // lines from then on belong to whatever the name means now. Others may write to it too.
    // (Windows reports no inode: there only a removed file is noticed, not a replaced one.)
    std::optional<std::uintmax_t> size_if_still_named() const {
        struct stat named {};
        if (::stat(name_.c_str(), &named) != 0 || named.st_dev != device_ ||
            named.st_ino != inode_) {
            return std::nullopt;
        }
        return static_cast<std::uintmax_t>(named.st_size);
    }

    bool open(std::string* error) {
        fd_ = open_appending();
        if (fd_ < 0 && errno == ENOENT) {
            make_folder();
            fd_ = open_appending();
        }
        struct stat opened {};
        if (fd_ < 0 || ::fstat(fd_, &opened) != 0) {
            if (error) {
                *error = std::strerror(errno);
            }
            close();
            return false;
        }
        device_ = opened.st_dev;
        inode_ = opened.st_ino;
        opened_size_ = static_cast<std::uintmax_t>(opened.st_size);
        last_flush_ = SteadyClock::now();
        return true;
    }

    int open_appending() const {
        return ::open(name_.c_str(), O_WRONLY | O_APPEND | O_CREAT | NOT_INHERITED, 0644);
    }

    // The folder of a trace file in the data folder may not exist yet (or may have been cleared
    // out while the game runs). Trace lines can name the player's account: a folder made for
    // them is the player's alone.
    void make_folder() const {
        const std::filesystem::path folder = std::filesystem::path(name_).parent_path();
        std::error_code error;
        if (!folder.empty() && std::filesystem::create_directories(folder, error)) {
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
        }
    }

    bool rotate(std::string* error) {
        close();
        // Replaces an older ".1" on Windows too, where std::rename refuses an existing target.
        std::error_code ignored;
        std::filesystem::rename(name_, name_ + ".1", ignored);
        return open(error);
    }

    void close() {
        flush();
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    std::string name_;
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::uintmax_t opened_size_ = 0;
    std::string pending_;
    SteadyClock::time_point last_flush_ = SteadyClock::now();
};

struct TraceFiles {
    std::mutex lock;
    std::map<std::string, std::unique_ptr<TraceFile>, std::less<>> open;
};

// Never destroyed: a trace line may still be written while other statics are torn down. The lines
// buffered at exit are written by the exit handler.
TraceFiles& trace_files() {
    static TraceFiles* files = [] {
        auto* made = new TraceFiles;
        std::atexit(flush_trace_files);
        return made;
    }();
    return *files;
}

}  // namespace

bool write_trace_line(const std::string& file_name, std::string_view line, std::string* error) {
    TraceFiles& files = trace_files();
    std::lock_guard guard(files.lock);
    auto found = files.open.find(file_name);
    if (found == files.open.end()) {
        found = files.open.emplace(file_name, std::make_unique<TraceFile>(file_name)).first;
    }
    return found->second->append(line, error);
}

void flush_trace_files() {
    TraceFiles& files = trace_files();
    std::lock_guard guard(files.lock);
    for (auto& [name, file] : files.open) {
        file->flush();
    }
}

}  // namespace glimmerfen
