#include "stub_service.h"

#include <chrono>

namespace glimmerfen::test {

StubService::StubService() {
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        answer(request, response);
    };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

StubService::~StubService() {
    server_.stop();
    thread_.join();
}

void StubService::reply(const std::string& method, const std::string& path, int status,
                        std::string body) {
    std::lock_guard lock(mutex_);
    replies_[{method, "/prod" + path}] = {status, std::move(body)};
}

std::vector<StubService::Received> StubService::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<StubService::Received> StubService::received(const std::string& method,
                                                         const std::string& path) const {
    std::vector<Received> matching;
    for (auto& each : received()) {
        if (each.method == method && each.path == "/prod" + path) {
            matching.push_back(each);
        }
    }
    return matching;
}

void StubService::answer(const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    received_.push_back({request.method, request.path, request.get_param_value("userId"),
                         request.body, request.get_header_value("Authorization")});
    auto scripted = replies_.find({request.method, request.path});
    if (scripted == replies_.end()) {
        response.status = 404;
        response.set_content(R"({"success": false, "error": "NOT_SCRIPTED"})", "application/json");
        return;
    }
    response.status = scripted->second.first;
    response.set_content(scripted->second.second, "application/json");
}

}  // namespace glimmerfen::test
