#include "port_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace glimmerfen::service {

void write_port_file(const std::string& path, int port) {
    std::string temporary = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << port << '\n';
        out.flush();
        if (!out) {
            throw std::runtime_error("cannot write the port file " + temporary);
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        auto reason = std::strerror(errno);
        std::remove(temporary.c_str());
        throw std::runtime_error("cannot write the port file " + path + ": " + reason);
    }
}

}  // namespace glimmerfen::service
