#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "accounts/login_limiter.h"
#include "accounts/passwords.h"
#include "monitoring/listen_address.h"

namespace glimmerfen::service {

class usage_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct run_options {
    std::string listen = "127.0.0.1";
    int port = 0;
    std::optional<std::string> port_file;
    std::string data_dir = "./glimmerfen-data";
    // postgresql://host:port/dbname instead of the SQLite file in data_dir; checked to carry no
    // password (see service_urls.h).
    std::optional<std::string> database_url;
    // redis://host:port[/db]: the shared leaderboard; without it the ranking lives in this
    // process, which allows one instance only.
    std::optional<std::string> leaderboard_url;
    std::optional<std::string> tls_cert;
    std::optional<std::string> tls_key;
    std::optional<std::string> smtp_url;
    std::string mail_from = "glimmerfen@localhost";
    std::optional<pid_t> parent_pid;
    password_cost cost = password_cost::interactive;
    std::int64_t code_ttl_seconds = 15 * 60;
    // Create the tables in a folder that was served before but lost its database.
    bool init = false;
    // Serve a database that fails its integrity check, with a warning.
    bool allow_damaged_database = false;
    login_limits login;
    // Open connections one client address may hold; 0: no limit.
    std::int64_t max_connections_per_address = 32;
    // Where /metrics is served, never on the players' port; off when not given.
    std::optional<listen_address> metrics_listen;
    // A JSON line per request appended to this file; off when not given.
    std::optional<std::string> access_log;
};

struct restrict_options {
    std::string data_dir;
    std::optional<std::string> database_url;
    std::string email;
    std::string status;
    std::optional<std::string> message;
};

struct unrestrict_options {
    std::string data_dir;
    std::optional<std::string> database_url;
    std::string email;
};

struct seed_options {
    std::string data_dir;
    std::optional<std::string> database_url;
    std::int64_t players = 0;
};

struct save_versions_options {
    std::string data_dir;
    std::optional<std::string> database_url;
    std::string email;
};

struct restore_save_options {
    std::string data_dir;
    std::optional<std::string> database_url;
    std::string email;
    std::int64_t version = 0;
};

struct help_request {};

using command = std::variant<help_request, run_options, restrict_options, unrestrict_options,
                             seed_options, save_versions_options, restore_save_options>;

// Throws usage_error with a readable reason.
command parse_command_line(int argc, const char* const* argv);
const char* usage_text();

}  // namespace glimmerfen::service
