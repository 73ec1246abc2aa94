#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "service_process.h"

struct redisContext;

namespace glimmerfen::testing {

// A real redis-server on a free 127.0.0.1 port, holding nothing on disk, stopped with the object.
class redis_server {
  public:
    redis_server();
    ~redis_server();
    redis_server(const redis_server&) = delete;
    redis_server& operator=(const redis_server&) = delete;

    int port() const { return port_; }
    // redis://127.0.0.1:PORT/db, for --leaderboard.
    std::string url(int db = 0) const;

    // Runs one command on database `db`; answers an integer reply, or -1 for any other kind.
    long long command(const std::vector<std::string>& args, int db = 0) const;
    // The scores of a sorted set, highest first.
    std::vector<std::string> scores(const std::string& key, int db = 0) const;

    // SIGTERM and wait; start() brings it back on the same port, empty.
    void stop();
    void start();

  private:
    temp_dir dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// One server for the whole test program, started at its first use.
redis_server& shared_redis();

}  // namespace glimmerfen::testing
