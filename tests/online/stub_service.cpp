/*
 * Serves HTTP from a background thread while the test thread scripts replies and reads back what
 * arrived; one mutex guards the replies, the recorded requests and the saves that both sides use.
 * A request is recorded first, then matched against the scripted replies, then against the save
 * routes if versions are kept, and otherwise gets a 404. The server object is rebuilt at each
 * start, but the port and all kept data belong to StubService and so outlast an offline spell.
 */
#include "stub_service.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace glimmerfen::test {

StubService::StubService() {
    start();
}

StubService::~StubService() {
    stop();
}

void StubService::start() {
    server_ = std::make_unique<httplib::Server>();
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        answer(request, response);
    };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    // Zero means that no port was bound yet. Later starts must take the same port again, because
    // clients already hold the URL made from it.
    if (port_ == 0) {
        port_ = server_->bind_to_any_port("127.0.0.1");
    } else if (!server_->bind_to_port("127.0.0.1", port_)) {
        throw std::runtime_error("the stub service cannot listen on its port again");
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Returns only once the loop runs, so that a stop() right afterwards has a running server to
    // end before it joins the thread.
    while (!server_->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void StubService::stop() {
    if (server_) {
        // The order matters: stop() makes listen_after_bind return, which lets the join finish,
        // and only then may the server that the thread was using be destroyed. The empty pointer
        // marks the stub as offline and makes a second call, such as the destructor's, do nothing.
        server_->stop();
        thread_.join();
        server_.reset();
    }
}

void StubService::go_offline() {
    stop();
}

void StubService::come_back() {
    // Starting twice would assign a new thread over one that is still joinable, which terminates
    // the program.
    if (!server_) {
        start();
    }
}

void StubService::reply(const std::string& method, const std::string& path, int status,
                        std::string body) {
    std::lock_guard lock(mutex_);
    // A second reply for the same method and path replaces the first. reply("GET", "/save", ...)
    // is kept under "GET" and "/prod/save", the form in which requests arrive.
    replies_[{method, "/prod" + path}] = {status, std::move(body)};
}

std::vector<StubService::Received> StubService::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<StubService::Received> StubService::received(const std::string& method,
                                                         const std::string& path) const {
    std::vector<Received> matching;
    // Walks the copy that the other overload makes under the lock. Locking here as well would
    // block for good, since std::mutex is not recursive.
    for (auto& each : received()) {
        if (each.method == method && each.path == "/prod" + path) {
            matching.push_back(each);
        }
    }
    return matching;
}

namespace {

// Ordered, so that a stored record comes back with its fields in the order they were sent.
using json = nlohmann::ordered_json;

// A balance as the record keeps it: a number, or its decimal text.
std::int64_t balance_in(const json& record, const char* field) {
    // Also covers a record that is no JSON object: find then gives end(), and the balance counts
    // as 0.
    auto found = record.find(field);
    if (found == record.end()) {
        return 0;
    }
    if (found->is_number()) {
        return found->get<std::int64_t>();
    }
    // stoll throws on text without a leading number or out of range, and both give 0. It stops at
    // the first character that is no digit, so "12.25" gives 12.
    try {
        return found->is_string() ? std::stoll(found->get<std::string>()) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

json described(std::int64_t saved_at, const std::string& game_state) {
    // With exceptions turned off, text that does not parse gives a discarded value, for which
    // balance_in returns 0.
    json record = json::parse(game_state, nullptr, false);
    return {{"savedAt", saved_at},
            {"bubbles", balance_in(record, "bubbleCount")},
            {"diamonds", balance_in(record, "diamonds")},
            {"rubies", balance_in(record, "rubies")}};
}

void send(httplib::Response& response, int status, const json& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

}  // namespace

void StubService::keep_save_versions() {
    std::lock_guard lock(mutex_);
    keeps_versions_ = true;
}

void StubService::set_save_time(std::int64_t seconds) {
    std::lock_guard lock(mutex_);
    save_time_ = seconds;
}

void StubService::add_foreign_version(std::int64_t version) {
    std::lock_guard lock(mutex_);
    foreign_versions_.insert(version);
}

std::string StubService::current_save() const {
    std::lock_guard lock(mutex_);
    // "null" is JSON as well, so a caller can parse the result in both cases.
    return current_ ? current_->game_state : "null";
}

// Runs with the mutex already held by answer, as do the three functions it calls; none of them may
// lock it again.
bool StubService::answer_save_route(const httplib::Request& request, httplib::Response& response) {
    if (!keeps_versions_) {
        return false;
    }
    const std::string route = request.method + " " + request.path;
    if (route == "POST /prod/save") {
        store_save(request, response);
    } else if (route == "GET /prod/save") {
        // Having no save yet is still status 200, with success false in the body.
        send(response, 200,
             current_ ? json{{"success", true}, {"gameState", json::parse(current_->game_state)}}
                      : json{{"success", false}, {"error", "NOT_FOUND"}});
    } else if (route == "GET /prod/save/versions") {
        list_versions(response);
    } else if (route == "POST /prod/save/restore") {
        restore_save(request, response);
    } else {
        return false;
    }
    return true;
}

void StubService::store_save(const httplib::Request& request, httplib::Response& response) {
    json body = json::parse(request.body, nullptr, false);
    // Refused before anything changes, so a bad body leaves the current save, the versions and the
    // numbering alone.
    if (!body.is_object() || !body.contains("gameState") || !body["gameState"].is_object()) {
        send(response, 400, {{"success", false}, {"error", "BAD_REQUEST"}});
        return;
    }
    // After three saves, number 3 is current and the list holds 2, 1. The first save has nothing
    // to push.
    if (current_) {
        versions_.push_front(*current_);
    }
    current_ = StoredSave{next_version_++, save_time_, body["gameState"].dump()};
    send(response, 200, {{"success", true}});
}

void StubService::restore_save(const httplib::Request& request, httplib::Response& response) {
    json body = json::parse(request.body, nullptr, false);
    // A missing version becomes 0. Numbering starts at 1, so 0 matches no kept save.
    auto version = body.is_object() ? body.value("version", std::int64_t{0}) : 0;
    // Asked first, so a number that is both foreign and kept gets 403.
    if (foreign_versions_.contains(version)) {
        send(response, 403, {{"success", false}, {"error", "FORBIDDEN"}});
        return;
    }
    auto kept = std::find_if(versions_.begin(), versions_.end(),
                             [&](const StoredSave& each) { return each.version == version; });
    if (kept == versions_.end()) {
        send(response, 404, {{"success", false}, {"error", "NOT_FOUND"}});
        return;
    }
    // Copied before push_front, which invalidates iterators into a deque. A kept version implies a
    // current save, so current_ is set here. The restored entry stays in the list: with 3 current
    // and 2, 1 kept, restoring 1 makes 1 current and the list 3, 2, 1.
    StoredSave restored = *kept;
    versions_.push_front(*current_);
    current_ = restored;
    json reply = described(restored.saved_at, restored.game_state);
    reply["success"] = true;
    send(response, 200, reply);
}

void StubService::list_versions(httplib::Response& response) const {
    // An explicit array, so that an empty list is sent as [] and not as null.
    json versions = json::array();
    for (const auto& each : versions_) {
        json entry = {{"version", each.version}};
        entry.update(described(each.saved_at, each.game_state));
        entry["bytes"] = each.game_state.size();
        versions.push_back(entry);
    }
    send(response, 200, {{"success", true}, {"versions", versions}});
}

void StubService::answer(const httplib::Request& request, httplib::Response& response) {
    // Held for the whole reply, which puts requests from several server threads in sequence.
    // Recording comes before replying, so a test that has its reply also finds the request in
    // received().
    std::lock_guard lock(mutex_);
    received_.push_back({request.method, request.path, request.get_param_value("userId"),
                         request.body, request.get_header_value("Authorization")});
    auto scripted = replies_.find({request.method, request.path});
    if (scripted == replies_.end() && answer_save_route(request, response)) {
        return;
    }
    if (scripted == replies_.end()) {
        response.status = 404;
        response.set_content(R"({"success": false, "error": "NOT_SCRIPTED"})", "application/json");
        return;
    }
    response.status = scripted->second.first;
    response.set_content(scripted->second.second, "application/json");
}

}  // namespace glimmerfen::test
