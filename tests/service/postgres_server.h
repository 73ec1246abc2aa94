#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace glimmerfen::testing {

// A PostgreSQL cluster of the tests' own: initdb into a temporary folder, a free loopback port,
// its socket in that folder, password logins only over TCP. Run as root, the server runs as the
// unprivileged `postgres` user (else `nobody`), which owns the folder. The superuser's password
// is random and lives in a password file that libpq reads through PGPASSFILE, so the tests
// exercise the service's credential path; nothing secret is ever on a command line.
//
// One cluster serves a whole test run: `start` writes its description into `state_dir`, which
// other processes `attach` to (a CTest fixture starts and stops it around the tests).
class postgres_server {
  public:
    // Starts a new cluster described in state_dir (created); throws when it cannot.
    static std::unique_ptr<postgres_server> start(const std::filesystem::path& state_dir);
    // The cluster another process started in state_dir.
    static std::unique_ptr<postgres_server> attach(const std::filesystem::path& state_dir);
    // Stops the cluster described in state_dir and removes the folder; false if none ran.
    static bool stop(const std::filesystem::path& state_dir);

    int port() const { return port_; }
    const std::string& user() const { return user_; }
    const std::filesystem::path& password_file() const { return password_file_; }
    // postgresql://127.0.0.1:PORT/NAME, with no credentials in it.
    std::string url(const std::string& database) const;

    // Sets PGUSER and PGPASSFILE (and clears PGPASSWORD) for this process and its children.
    void export_credentials() const;

    // A new, empty database named `name` (letters, digits and _), or an error.
    void create_database(const std::string& name) const;
    void drop_database(const std::string& name) const;
    void execute(const std::string& database, const std::string& sql) const;
    // The first column of the first row as text ("" when there is none).
    std::string query(const std::string& database, const std::string& sql) const;

  private:
    postgres_server() = default;

    int port_ = 0;
    std::string user_;
    std::filesystem::path password_file_;
};

// The cluster of this test run: the one named by GLIMMERFEN_TEST_POSTGRES (the fixture's state
// folder), else one this process starts at its first call and stops when it ends. Credentials are
// exported at the first call.
const postgres_server& test_postgres();

}  // namespace glimmerfen::testing
