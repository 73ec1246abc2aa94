// Starts or stops the PostgreSQL cluster that a whole test run shares (a CTest fixture):
//   postgres_cluster start STATE_DIR    |    postgres_cluster stop STATE_DIR
#include <iostream>
#include <string>

#include "postgres_server.h"

int main(int argc, char** argv) {
    using glimmerfen::testing::postgres_server;
    std::string verb = argc == 3 ? argv[1] : "";
    if (verb != "start" && verb != "stop") {
        std::cerr << "usage: postgres_cluster start|stop STATE_DIR" << std::endl;
        return 2;
    }
    try {
        if (verb == "start") {
            auto server = postgres_server::start(argv[2]);
            std::cout << "PostgreSQL for the tests listens on 127.0.0.1:" << server->port()
                      << std::endl;
        } else if (postgres_server::stop(argv[2])) {
            std::cout << "PostgreSQL for the tests stopped" << std::endl;
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "postgres_cluster: " << error.what() << std::endl;
        return 1;
    }
}
