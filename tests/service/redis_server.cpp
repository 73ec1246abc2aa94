#include "redis_server.h"

#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace glimmerfen::testing {

namespace {

// A port nobody listens on now; the server binds it a moment later.
int free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

using context_ptr = std::unique_ptr<redisContext, decltype(&redisFree)>;

context_ptr connect(int port, int db) {
    timeval timeout{2, 0};
    context_ptr context(redisConnectWithTimeout("127.0.0.1", port, timeout), &redisFree);
    if (!context || context->err != 0) {
        return context_ptr(nullptr, &redisFree);
    }
    if (db != 0) {
        freeReplyObject(redisCommand(context.get(), "SELECT %d", db));
    }
    return context;
}

redisReply* run(redisContext* context, const std::vector<std::string>& args) {
    std::vector<const char*> texts;
    std::vector<size_t> lengths;
    for (const auto& arg : args) {
        texts.push_back(arg.data());
        lengths.push_back(arg.size());
    }
    return static_cast<redisReply*>(
        redisCommandArgv(context, static_cast<int>(args.size()), texts.data(), lengths.data()));
}

}  // namespace

redis_server::redis_server() {
    start();
}

redis_server::~redis_server() {
    stop();
}

std::string redis_server::url(int db) const {
    return "redis://127.0.0.1:" + std::to_string(port_) + "/" + std::to_string(db);
}

void redis_server::start() {
    if (port_ == 0) {
        port_ = free_port();
    }
    std::vector<std::string> args{"redis-server",
                                  "--port",
                                  std::to_string(port_),
                                  "--bind",
                                  "127.0.0.1",
                                  "--save",
                                  "",
                                  "--appendonly",
                                  "no",
                                  "--dir",
                                  dir_.path().string(),
                                  "--logfile",
                                  (dir_.path() / "redis.log").string()};
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("cannot start redis-server");
    }
    if (pid_ == 0) {
        // A test program that crashes leaves no server behind.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::execvp("redis-server", argv.data());
        ::_exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!connect(port_, 0)) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("redis-server ended at start (is it installed?)");
        }
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("redis-server did not start on port " + std::to_string(port_));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void redis_server::stop() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

long long redis_server::command(const std::vector<std::string>& args, int db) const {
    auto context = connect(port_, db);
    if (!context) {
        throw std::runtime_error("cannot reach the test redis-server");
    }
    auto* reply = run(context.get(), args);
    long long result = reply != nullptr && reply->type == REDIS_REPLY_INTEGER ? reply->integer : -1;
    freeReplyObject(reply);
    return result;
}

std::vector<std::string> redis_server::scores(const std::string& key, int db) const {
    auto context = connect(port_, db);
    auto* reply = run(context.get(), {"ZREVRANGE", key, "0", "-1", "WITHSCORES"});
    std::vector<std::string> result;
    for (std::size_t i = 0; reply != nullptr && i + 1 < reply->elements; i += 2) {
        result.emplace_back(reply->element[i + 1]->str);
    }
    freeReplyObject(reply);
    return result;
}

redis_server& shared_redis() {
    static redis_server server;
    return server;
}

}  // namespace glimmerfen::testing
