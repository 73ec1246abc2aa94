#pragma once

#include <string>

namespace glimmerfen::service {

// The data folder holds password hashes, addresses and saves: nothing in it is for other users
// of the machine. On POSIX systems file modes see to it; on Windows the ACLs of the user
// profile the folder sits in, which new files inherit, so nothing is changed there.

// From now on, files and folders this process creates are its user's alone.
void make_new_files_private();

// Narrows a file or folder that others may read, left by versions that did not set the umask.
void keep_private(const std::string& path);

// Empty when the service may write `path` (and enter it, for a folder); else why not.
std::string write_refusal(const std::string& path, bool folder);

// Files opened with this flag are not handed on to programs the service starts.
extern const int NOT_INHERITED;

}  // namespace glimmerfen::service
