#pragma once

#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace glimmerfen::test {

// A scripted HTTP service on a free loopback port, for replies the real service never gives
// (a bare 500, a body that is not JSON, a refusal without a message). Records what it got.
class StubService {
  public:
    struct Received {
        std::string method;
        std::string path;
        std::string query_user_id;
        std::string body;
        std::string authorization;
    };

    StubService();
    ~StubService();
    StubService(const StubService&) = delete;
    StubService& operator=(const StubService&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Every later `method` request to `path` (below /prod) gets this status and body.
    void reply(const std::string& method, const std::string& path, int status, std::string body);
    std::vector<Received> received() const;
    std::vector<Received> received(const std::string& method, const std::string& path) const;

  private:
    void answer(const httplib::Request& request, httplib::Response& response);

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::pair<int, std::string>> replies_;
    std::vector<Received> received_;
};

}  // namespace glimmerfen::test
