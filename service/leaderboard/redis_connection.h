#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct redisContext;
struct redisReply;

namespace glimmerfen::service {

// A Redis server that cannot be reached, or that refused a command.
class redis_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct redis_settings {
    std::string host = "127.0.0.1";
    int port = 6379;
    int db = 0;
    // From the environment only; never written anywhere.
    std::optional<std::string> password;
    std::chrono::milliseconds timeout{2000};
};

struct reply_deleter {
    void operator()(redisReply* reply) const;
};
using redis_reply = std::unique_ptr<redisReply, reply_deleter>;

// One connection, used by one thread at a time. After a failure of the connection itself it is
// `broken` and must be dropped; an error answer of the server leaves it usable.
class redis_connection {
  public:
    explicit redis_connection(const redis_settings& settings);
    ~redis_connection();
    redis_connection(const redis_connection&) = delete;
    redis_connection& operator=(const redis_connection&) = delete;

    // Throws redis_error for a failed connection and for an error answer.
    redis_reply command(const std::vector<std::string>& args);
    // Pipelining: queue commands, then read their answers in order.
    void append(const std::vector<std::string>& args);
    redis_reply read_reply();

    bool broken() const { return broken_; }

  private:
    redis_reply checked(redisReply* reply);

    redisContext* context_ = nullptr;
    bool broken_ = false;
};

// Readers of answers; each throws redis_error when the answer has another type.
std::int64_t integer_of(const redisReply& reply);
bool is_nil(const redisReply& reply);
std::string text_of(const redisReply& reply);

}  // namespace glimmerfen::service
