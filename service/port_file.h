#pragma once

#include <string>

namespace glimmerfen::service {

// Writes the port in full under a temporary name and renames it into place, so a parent that
// polls for the file never reads half of it.
void write_port_file(const std::string& path, int port);

}  // namespace glimmerfen::service
