#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace glimmerfen::test {

// A static file host on a free loopback port, standing in for the update host. Each file can be
// answered with a status, held back for a while, or sent in part and then stalled.
class UpdateHost {
  public:
    struct File {
        int status = 200;
        std::string body;
        std::chrono::milliseconds delay{0};
        bool stall_after_half = false;
    };

    UpdateHost();
    ~UpdateHost();
    UpdateHost(const UpdateHost&) = delete;
    UpdateHost& operator=(const UpdateHost&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void serve(const std::string& path, File file);
    std::vector<std::string> requested() const;

  private:
    void answer(const httplib::Request& request, httplib::Response& response);

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::map<std::string, File> files_;
    std::vector<std::string> requested_;
};

}  // namespace glimmerfen::test
