/*
 * Lets the same tests run on SQLite or PostgreSQL, as GLIMMERFEN_TEST_BACKEND decides. Callers
 * name a data folder: SQLite uses the database file inside it, PostgreSQL a database named after
 * the folder's path and created when first asked for. One registry per process remembers those
 * names, so a service and a helper given the same folder meet in the same database. A test
 * environment drops them after the last test.
 */
#include "test_backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>

#include "postgres_server.h"
#include "restriction_watch.h"
#include "storage/postgres/postgres_storage.h"
#include "storage/sqlite/sqlite_connection.h"
#include "storage/sqlite/sqlite_storage.h"

namespace glimmerfen::testing {

namespace {

namespace fs = std::filesystem;

// The databases this process made, dropped when its tests are done (their services stopped).
class made_databases {
  public:
    // The cluster is made first, so that it is still there when this registry goes.
    made_databases() { test_postgres(); }

    void drop_all() {
        std::lock_guard lock(mutex_);
        for (const auto& name : names_) {
            // Caught for each name, so that one failed drop does not keep the others from being
            // tried.
            try {
                test_postgres().drop_database(name);
            } catch (const std::exception&) {
                // The cluster goes with its folder at the end of the run anyway.
            }
        }
        names_.clear();
    }

    const std::string& ensure(const fs::path& data_dir) {
        // Held until the database is created, so a second thread asking for the same folder cannot
        // get the name before the database exists.
        std::lock_guard lock(mutex_);
        auto name = name_for(data_dir);
        auto [at, added] = names_.insert(name);
        if (added) {
            test_postgres().create_database(name);
        }
        // Points into the set, whose elements stay in place when others are inserted; it is valid
        // until drop_all clears them.
        return *at;
    }

  private:
    static std::string name_for(const fs::path& data_dir) {
        // Different spellings of one folder, such as data and x/../data, must give one name. The
        // weak form also accepts a folder that does not exist yet.
        auto key = fs::weakly_canonical(data_dir).string();
        // Sixteen hex digits and the closing null. A hash of 42 gives
        // glimmerfen_test_000000000000002a.
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016zx", std::hash<std::string>{}(key));
        return std::string("glimmerfen_test_") + hex;
    }

    std::mutex mutex_;
    std::set<std::string> names_;
};

made_databases& databases() {
    // Made on the first call, and callers ask only when testing PostgreSQL, so a SQLite run starts
    // no cluster here.
    static made_databases made;
    return made;
}

// Not a static destructor: libpqxx's own statics may be gone by then.
class dropping_environment : public ::testing::Environment {
  public:
    void TearDown() override {
        if (testing_postgres()) {
            databases().drop_all();
        }
    }
};

// The variable exists for its initialiser, which registers the environment before main runs.
// GoogleTest takes ownership of the object and deletes it.
[[maybe_unused]] const auto* const DROPPING =
    ::testing::AddGlobalTestEnvironment(new dropping_environment);

fs::path sqlite_file(const fs::path& data_dir) {
    return data_dir / "glimmerfen.db";
}

}  // namespace

bool testing_postgres() {
    // Unset, or set to anything but exactly "postgresql", means SQLite.
    const char* backend = std::getenv("GLIMMERFEN_TEST_BACKEND");
    return backend && std::string(backend) == "postgresql";
}

std::vector<std::string> backend_args(const fs::path& data_dir) {
    if (!testing_postgres()) {
        return {};
    }
    const auto& name = databases().ensure(data_dir);
    return {"--database", test_postgres().url(name)};
}

std::unique_ptr<service::storage> open_test_storage(const fs::path& data_dir) {
    if (testing_postgres()) {
        const auto& name = databases().ensure(data_dir);
        return std::make_unique<service::postgres_storage>(test_postgres().url(name));
    }
    return std::make_unique<service::sqlite_storage>(sqlite_file(data_dir).string());
}

std::string stored_bytes(const fs::path& data_dir) {
    if (testing_postgres()) {
        // Casts whole rows to text, so a test can search every column of these six tables at once
        // for something that must not be stored.
        return test_postgres().query(
            databases().ensure(data_dir),
            "SELECT string_agg(row_text, E'\\n') FROM ("
            "SELECT t::text AS row_text FROM accounts t UNION ALL "
            "SELECT t::text FROM sessions t UNION ALL SELECT t::text FROM saves t UNION ALL "
            "SELECT t::text FROM leaderboard t UNION ALL SELECT t::text FROM gifts t UNION ALL "
            "SELECT t::text FROM save_versions t) rows");
    }
    std::string all;
    // In WAL mode recent writes can sit in the -wal file until a checkpoint, so the main file
    // alone could miss them. Files that are absent are skipped.
    for (const auto* suffix : {"", "-wal", "-shm"}) {
        auto path = data_dir / ("glimmerfen.db" + std::string(suffix));
        if (fs::exists(path)) {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            all += bytes.str();
        }
    }
    return all;
}

void execute_sql(const fs::path& data_dir, const std::string& sql) {
    if (testing_postgres()) {
        test_postgres().execute(databases().ensure(data_dir), sql);
        return;
    }
    service::sqlite_connection db(sqlite_file(data_dir).string(), service::open_mode::existing);
    db.execute_script(sql.c_str());
}

void announce_restriction_change(const fs::path& data_dir) {
    if (testing_postgres()) {
        // On PostgreSQL the change is announced through the database itself, on the channel's name
        // and without a payload; on SQLite it is noted through the data folder.
        execute_sql(data_dir, std::string("NOTIFY ") + service::RESTRICTION_CHANNEL);
        return;
    }
    service::note_restriction_change(data_dir.string());
}

std::int64_t query_int64(const fs::path& data_dir, const std::string& sql) {
    if (testing_postgres()) {
        auto text = test_postgres().query(databases().ensure(data_dir), sql);
        // An empty result counts as 0, since stoll would throw on it.
        return text.empty() ? 0 : std::stoll(text);
    }
    service::sqlite_connection db(sqlite_file(data_dir).string(), service::open_mode::existing);
    return db.query_int64(sql.c_str());
}

// Doubles each single quote so that the text stays one SQL literal: O'Neil becomes 'O''Neil'.
std::string sql_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c;
        if (c == '\'') {
            quoted += '\'';
        }
    }
    return quoted + "'";
}

}  // namespace glimmerfen::testing
