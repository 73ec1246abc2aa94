/*
 * Writes and reads whole files on Windows and reports failures as std::system_error. The plain
 * write and the read use C++ streams and errno, while the atomic write uses Win32 handles and
 * GetLastError, hence two failure helpers. The atomic write creates a temporary file, fills and
 * flushes it, closes it and then moves it over the target; the close has to come before the move.
 */
#include <windows.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include "online/private_file.h"

namespace glimmerfen {

namespace {

// For the stream calls. A stream may fail without setting errno, so zero becomes EIO; callers
// clear errno first, or a stale value would be reported as the cause.
[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(errno ? errno : EIO, std::generic_category(),
                            what + " " + path.string());
}

// For Win32 calls, whose codes belong to system_category. Call it right after the failed call,
// since a later one can overwrite the code.
[[noreturn]] void fail_with_last_error(const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                            what + " " + path.string());
}

void create_parent(const std::filesystem::path& path) {
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
}

// Owns one handle. Moving leaves INVALID_HANDLE_VALUE behind, and close() does the same, so a
// handle is closed once however often close() runs.
class FileHandle {
  public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() { close(); }
    FileHandle(FileHandle&& other) noexcept : handle_(other.handle_) {
        other.handle_ = INVALID_HANDLE_VALUE;
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    void close() {
        if (valid()) {
            ::CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
        }
    }

  private:
    HANDLE handle_;
};

// Created afresh (no file of that name, whoever's, is ever overwritten), written and flushed to
// the disk through the system's own calls: the C++ streams cannot flush past the system's cache.
FileHandle create_new(const std::filesystem::path& path) {
    // Share mode 0 keeps others from opening the file while it is being written; CREATE_NEW fails
    // when the name is taken.
    FileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        fail_with_last_error("cannot create", path);
    }
    return file;
}

void write_flushed(FileHandle& file, const std::filesystem::path& path,
                   const std::string& content) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        // WriteFile takes a 32-bit length, so large content goes in pieces of at most 1 GiB: 2.5
        // GiB takes pieces of 1, 1 and 0.5 when each is written in full.
        DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!::WriteFile(file.get(), data, chunk, &written, nullptr)) {
            fail_with_last_error("cannot write", path);
        }
        data += written;
        left -= written;
    }
    if (!::FlushFileBuffers(file.get())) {
        fail_with_last_error("cannot flush", path);
    }
    // The handle shares nothing, so the move that follows would fail while it is open.
    file.close();
}

}  // namespace

// Windows has no owner-only mode to set: the file lives in the user's profile (the data folder
// is under %LOCALAPPDATA%), whose ACLs keep other users out, and new files inherit them.
void write_private_file(const std::filesystem::path& path, const std::string& content) {
    create_parent(path);
    errno = 0;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        fail("cannot open", path);
    }
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing pushes out the buffered bytes, so the check after it also catches a failure in that
    // last write.
    file.close();
    if (!file) {
        fail("cannot write", path);
    }
}

void write_private_file_atomically(const std::filesystem::path& path, const std::string& content) {
    create_parent(path);
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    // Stays outside the try: if the name is taken, the cleanup below must not delete a file this
    // call did not create.
    FileHandle file = create_new(temporary);
    try {
        write_flushed(file, temporary, content);
        if (!::MoveFileExW(temporary.c_str(), path.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            fail_with_last_error("cannot rename", temporary);
        }
    } catch (...) {
        // Does nothing if write_flushed already closed it; otherwise the open handle would block
        // the deletion.
        file.close();
        ::DeleteFileW(temporary.c_str());
        throw;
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
