/*
 * Wraps one hiredis connection so that failures become redis_error and replies free themselves.
 * The constructor connects, sets the timeout, then authenticates and selects the database before a
 * caller can send anything. Commands are queued by append and answered in the same order by
 * read_reply; command does both for a single one. A failed append or read marks the connection
 * broken, while an error answer only throws.
 */
#include "leaderboard/redis_connection.h"

#include <hiredis/hiredis.h>

namespace glimmerfen::service {

namespace {

timeval as_timeval(std::chrono::milliseconds duration) {
    timeval value{};
    // Splits the duration: 2500 ms gives 2 seconds and 500000 microseconds.
    value.tv_sec = static_cast<time_t>(duration.count() / 1000);
    value.tv_usec = static_cast<suseconds_t>((duration.count() % 1000) * 1000);
    return value;
}

// Leaves the password out, since the text goes into exception messages.
std::string where(const redis_settings& settings) {
    return "Redis at " + settings.host + ":" + std::to_string(settings.port);
}

}  // namespace

void reply_deleter::operator()(redisReply* reply) const {
    freeReplyObject(reply);
}

redis_connection::redis_connection(const redis_settings& settings) {
    context_ =
        redisConnectWithTimeout(settings.host.c_str(), settings.port, as_timeval(settings.timeout));
    if (context_ == nullptr) {
        throw redis_error("cannot reach " + where(settings) + ": out of memory");
    }
    if (context_->err != 0) {
        // Copied first, because errstr lives in the context that is freed next.
        std::string reason = context_->errstr;
        redisFree(context_);
        throw redis_error("cannot reach " + where(settings) + ": " + reason);
    }
    redisSetTimeout(context_, as_timeval(settings.timeout));
    try {
        if (settings.password) {
            command({"AUTH", *settings.password});
        }
        if (settings.db != 0) {
            command({"SELECT", std::to_string(settings.db)});
        }
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the context is freed here.
        redisFree(context_);
        throw;
    }
}

redis_connection::~redis_connection() {
    redisFree(context_);
}

// No earlier answer may be left unread, or this would return that one instead of its own.
redis_reply redis_connection::command(const std::vector<std::string>& args) {
    append(args);
    return read_reply();
}

void redis_connection::append(const std::vector<std::string>& args) {
    std::vector<const char*> texts;
    std::vector<size_t> lengths;
    texts.reserve(args.size());
    lengths.reserve(args.size());
    for (const auto& arg : args) {
        texts.push_back(arg.data());
        lengths.push_back(arg.size());
    }
    if (redisAppendCommandArgv(context_, static_cast<int>(args.size()), texts.data(),
                               lengths.data()) != REDIS_OK) {
        broken_ = true;
        throw redis_error(std::string("Redis: ") + context_->errstr);
    }
}

redis_reply redis_connection::read_reply() {
    void* reply = nullptr;
    if (redisGetReply(context_, &reply) != REDIS_OK || reply == nullptr) {
        // After a timeout the answer could still arrive and be taken for the next command's.
        broken_ = true;
        throw redis_error(std::string("Redis connection failed: ") + context_->errstr);
    }
    return checked(static_cast<redisReply*>(reply));
}

redis_reply redis_connection::checked(redisReply* raw) {
    // Owned before the check, so an error reply is freed when this throws.
    redis_reply reply(raw);
    if (reply->type == REDIS_REPLY_ERROR) {
        throw redis_error("Redis refused a command: " + std::string(reply->str, reply->len));
    }
    return reply;
}

std::int64_t integer_of(const redisReply& reply) {
    if (reply.type != REDIS_REPLY_INTEGER) {
        throw redis_error("Redis answered something other than a number");
    }
    return reply.integer;
}

bool is_nil(const redisReply& reply) {
    return reply.type == REDIS_REPLY_NIL;
}

std::string text_of(const redisReply& reply) {
    // A nil answer throws too, so a caller that may get one has to ask is_nil first.
    if (reply.type != REDIS_REPLY_STRING && reply.type != REDIS_REPLY_STATUS) {
        throw redis_error("Redis answered something other than a text");
    }
    return std::string(reply.str, reply.len);
}

}  // namespace glimmerfen::service
