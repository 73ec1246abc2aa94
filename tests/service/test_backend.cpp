#include "test_backend.h"

#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>

#include "postgres_server.h"
#include "sqlite_connection.h"

namespace glimmerfen::testing {

namespace {

namespace fs = std::filesystem;

// The databases this process made, dropped when it ends (after its services were stopped).
class made_databases {
  public:
    // The cluster is made first, so that it is still there when this registry goes.
    made_databases() { test_postgres(); }
    ~made_databases() {
        for (const auto& name : names_) {
            try {
                test_postgres().drop_database(name);
            } catch (const std::exception&) {
                // The cluster goes with its folder at the end of the run anyway.
            }
        }
    }

    const std::string& ensure(const fs::path& data_dir) {
        std::lock_guard lock(mutex_);
        auto name = name_for(data_dir);
        auto [at, added] = names_.insert(name);
        if (added) {
            test_postgres().create_database(name);
        }
        return *at;
    }

  private:
    static std::string name_for(const fs::path& data_dir) {
        auto key = fs::weakly_canonical(data_dir).string();
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016zx", std::hash<std::string>{}(key));
        return std::string("glimmerfen_test_") + hex;
    }

    std::mutex mutex_;
    std::set<std::string> names_;
};

made_databases& databases() {
    static made_databases made;
    return made;
}

fs::path sqlite_file(const fs::path& data_dir) {
    return data_dir / "glimmerfen.db";
}

}  // namespace

bool testing_postgres() {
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

void execute_sql(const fs::path& data_dir, const std::string& sql) {
    if (testing_postgres()) {
        test_postgres().execute(databases().ensure(data_dir), sql);
        return;
    }
    service::sqlite_connection db(sqlite_file(data_dir).string(), service::open_mode::existing);
    db.execute_script(sql.c_str());
}

std::int64_t query_int64(const fs::path& data_dir, const std::string& sql) {
    if (testing_postgres()) {
        auto text = test_postgres().query(databases().ensure(data_dir), sql);
        return text.empty() ? 0 : std::stoll(text);
    }
    service::sqlite_connection db(sqlite_file(data_dir).string(), service::open_mode::existing);
    return db.query_int64(sql.c_str());
}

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
