/*
 * Publishes a port number as one line of decimal text by filling a temporary file and renaming it
 * over the target; failure at either stage throws std::runtime_error.
 */
#include "port_file.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace glimmerfen::service {

void write_port_file(const std::string& path, int port) {
    // The same folder keeps the rename within one file system.
    std::string temporary = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << port << '\n';
        // Flushing here brings a full disk to light before the check; the destructor would swallow
        // that error.
        out.flush();
        if (!out) {
            throw std::runtime_error("cannot write the port file " + temporary);
        }
    }
    // Replaces an older port file on Windows too, where std::rename refuses to.
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw std::runtime_error("cannot write the port file " + path + ": " + error.message());
    }
}

}  // namespace glimmerfen::service
