#pragma once

#include <httplib.h>

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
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

    // From now on answers the save routes as a service that keeps versions of the save: POST
    // /save makes its record the current save and keeps the one it replaces as a version; GET
    // /save sends the current one; GET /save/versions lists the kept versions, newest first; POST
    // /save/restore makes a kept version current and keeps the one it replaces (403 for a version
    // added with add_foreign_version, 404 for one it never kept). A scripted reply still wins.
    void keep_save_versions();
    // The savedAt of the saves stored from now on.
    void set_save_time(std::int64_t seconds);
    // Stops answering on the port (a call is refused, as by a service that is down), and
    // answers there again, with everything it kept.
    void go_offline();
    void come_back();
    // A version number that belongs to another player.
    void add_foreign_version(std::int64_t version);
    // The record of the current save; null when there is none.
    std::string current_save() const;

  private:
    struct StoredSave {
        std::int64_t version = 0;
        std::int64_t saved_at = 0;
        std::string game_state;  // JSON text, as it was sent
    };

    void start();
    void stop();
    void answer(const httplib::Request& request, httplib::Response& response);
    // False when the route is none of the save routes.
    bool answer_save_route(const httplib::Request& request, httplib::Response& response);
    void store_save(const httplib::Request& request, httplib::Response& response);
    void restore_save(const httplib::Request& request, httplib::Response& response);
    void list_versions(httplib::Response& response) const;

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::pair<int, std::string>> replies_;
    std::vector<Received> received_;
    bool keeps_versions_ = false;
    std::int64_t save_time_ = 0;
    std::int64_t next_version_ = 1;
    std::optional<StoredSave> current_;
    std::deque<StoredSave> versions_;
    std::set<std::int64_t> foreign_versions_;
};

}  // namespace glimmerfen::test
