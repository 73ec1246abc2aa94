#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace glimmerfen::service {

class sqlite_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One prepared statement, compiled once and reused; reset() readies it for the next use.
class sqlite_statement {
  public:
    sqlite_statement(sqlite3* db, std::string_view sql);
    ~sqlite_statement();
    sqlite_statement(const sqlite_statement&) = delete;
    sqlite_statement& operator=(const sqlite_statement&) = delete;

    sqlite_statement& bind(int index, std::int64_t value);
    sqlite_statement& bind(int index, std::string_view text);
    sqlite_statement& bind_blob(int index, std::string_view bytes);
    sqlite_statement& bind_null(int index);
    sqlite_statement& bind_optional(int index, const std::optional<std::string>& text);

    // True while a row is available.
    bool step();
    // Runs a statement that returns no rows; answers the number of rows it changed.
    int execute();
    void reset();

    std::int64_t column_int64(int index) const;
    bool column_is_null(int index) const;
    std::string column_text(int index) const;
    std::optional<std::string> column_optional_text(int index) const;

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement when a use of it ends, however it ends.
class statement_use {
  public:
    explicit statement_use(sqlite_statement& statement) : statement_(statement) {}
    ~statement_use() { statement_.reset(); }
    statement_use(const statement_use&) = delete;
    statement_use& operator=(const statement_use&) = delete;
    sqlite_statement* operator->() { return &statement_; }

  private:
    sqlite_statement& statement_;
};

// `existing` refuses a missing file instead of creating an empty database in its place.
enum class open_mode { create, existing };

class sqlite_connection {
  public:
    explicit sqlite_connection(const std::string& path, open_mode mode = open_mode::create);
    ~sqlite_connection();
    sqlite_connection(const sqlite_connection&) = delete;
    sqlite_connection& operator=(const sqlite_connection&) = delete;

    // For fixed SQL written in this program only; input always goes through bound statements.
    void execute_script(const char* sql);
    std::int64_t query_int64(const char* sql);
    std::string query_text(const char* sql);
    sqlite3* handle() { return db_; }
    // True when SQLite fell back to reading only (the file or its folder is write-protected).
    bool read_only() const;

  private:
    sqlite3* db_ = nullptr;
};

// Rolls back unless committed, so an exception inside leaves the database as it was.
class sqlite_transaction {
  public:
    explicit sqlite_transaction(sqlite_connection& connection);
    ~sqlite_transaction();
    sqlite_transaction(const sqlite_transaction&) = delete;
    sqlite_transaction& operator=(const sqlite_transaction&) = delete;
    void commit();

  private:
    sqlite_connection& connection_;
    bool open_ = true;
};

}  // namespace glimmerfen::service
