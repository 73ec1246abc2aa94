#pragma once

#include <sys/types.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace glimmerfen::test {

// The stand-in table service of tests/fixtures/node, run as a child process on 127.0.0.1: an
// in-memory DynamoDB-compatible store behind a front that checks every request's signature on
// its own and refuses a bad one with 400 InvalidSignatureException.
class TableServicePeer {
  public:
    static constexpr const char* ACCESS_KEY = "AKIDGLIMMERFENTABLE7";
    static constexpr const char* SECRET = "glimmerfen/table+secret/9876543210zyxwABC";

    // Starts the server with these tables (partition key `username`) and waits until it
    // listens; empty error() when it did.
    TableServicePeer(const std::string& region, const std::vector<std::string>& tables);
    ~TableServicePeer();
    TableServicePeer(const TableServicePeer&) = delete;
    TableServicePeer& operator=(const TableServicePeer&) = delete;

    const std::string& error() const { return error_; }
    std::string url() const;

    // Every request received, oldest first: {"target", "contentType", "problem"}.
    nlohmann::json requests() const;
    // The items of a table as the store keeps them ({"username": {"S": ...}, ...}).
    nlohmann::json items(const std::string& table) const;
    // Forgets the requests and empties every table.
    void reset() const;

  private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int stdin_pipe_ = -1;
    int port_ = 0;
    std::string error_;
};

}  // namespace glimmerfen::test
