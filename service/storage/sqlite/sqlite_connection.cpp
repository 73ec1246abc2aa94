/*
 * Wraps the SQLite C API so that failures become sqlite_error and handles are released by
 * destructors. A statement is prepared once, then bound, stepped, read and reset before it is
 * bound again; statements must be finalised before their connection closes, or sqlite3_close
 * refuses. A transaction begins in its constructor and rolls back in its destructor unless commit
 * succeeded. The connection is opened without SQLite's own mutex, so callers must keep two threads
 * from using it at once.
 */
#include "storage/sqlite/sqlite_connection.h"

#include <sqlite3.h>

namespace glimmerfen::service {

namespace {

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
    throw sqlite_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

void check(sqlite3* db, int rc, std::string_view what) {
    if (rc != SQLITE_OK) {
        fail(db, what);
    }
}

}  // namespace

// The length is passed, so `sql` need not end in a zero. A failed prepare leaves stmt_ null, so
// throwing here, where the destructor will not run, leaks nothing.
sqlite_statement::sqlite_statement(sqlite3* db, std::string_view sql) : db_(db) {
    check(db_,
          sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                             SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr),
          "prepare");
}

sqlite_statement::~sqlite_statement() {
    sqlite3_finalize(stmt_);
}

sqlite_statement& sqlite_statement::bind(int index, std::int64_t value) {
    check(db_, sqlite3_bind_int64(stmt_, index, value), "bind");
    return *this;
}

// Parameters count from 1, columns from 0. SQLITE_TRANSIENT makes SQLite copy the text, so a
// temporary may be passed.
sqlite_statement& sqlite_statement::bind(int index, std::string_view text) {
    check(
        db_,
        sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
        "bind");
    return *this;
}

sqlite_statement& sqlite_statement::bind_blob(int index, std::string_view bytes) {
    check(db_, sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT),
          "bind");
    return *this;
}

sqlite_statement& sqlite_statement::bind_null(int index) {
    check(db_, sqlite3_bind_null(stmt_, index), "bind");
    return *this;
}

sqlite_statement& sqlite_statement::bind_optional(int index,
                                                  const std::optional<std::string>& text) {
    return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

bool sqlite_statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    fail(db_, "step");
}

int sqlite_statement::execute() {
    while (step()) {
    }
    // SQLite counts only INSERT, UPDATE and DELETE here; after other statements this is the count
    // left by an earlier one.
    return sqlite3_changes(db_);
}

void sqlite_statement::reset() {
    // The result repeats the error of the last step, which step() has already thrown. Bindings
    // survive a reset, so they are cleared separately.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

std::int64_t sqlite_statement::column_int64(int index) const {
    return sqlite3_column_int64(stmt_, index);
}

bool sqlite_statement::column_is_null(int index) const {
    return sqlite3_column_type(stmt_, index) == SQLITE_NULL;
}

std::string sqlite_statement::column_text(int index) const {
    const auto* text = sqlite3_column_text(stmt_, index);
    // Asked after sqlite3_column_text, which may convert the value and change its length.
    int size = sqlite3_column_bytes(stmt_, index);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size))
                : std::string();
}

std::optional<std::string> sqlite_statement::column_optional_text(int index) const {
    if (sqlite3_column_type(stmt_, index) == SQLITE_NULL) {
        return std::nullopt;
    }
    return column_text(index);
}

sqlite_connection::sqlite_connection(const std::string& path, open_mode mode) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (mode == open_mode::create) {
        flags |= SQLITE_OPEN_CREATE;
    }
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string message =
            "cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        // A failed open can still yield a handle, and a throwing constructor skips the destructor,
        // so it is closed here, after its message is copied.
        sqlite3_close(db_);
        throw sqlite_error(message);
    }
    sqlite3_extended_result_codes(db_, 1);
}

sqlite_connection::~sqlite_connection() {
    sqlite3_close(db_);
}

bool sqlite_connection::read_only() const {
    return sqlite3_db_readonly(db_, "main") == 1;
}

void sqlite_connection::execute_script(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw sqlite_error(message);
    }
}

std::int64_t sqlite_connection::query_int64(const char* sql) {
    sqlite_statement statement(db_, sql);
    return statement.step() ? statement.column_int64(0) : 0;
}

std::string sqlite_connection::query_text(const char* sql) {
    sqlite_statement statement(db_, sql);
    return statement.step() ? statement.column_text(0) : std::string();
}

sqlite_transaction::sqlite_transaction(sqlite_connection& connection) : connection_(connection) {
    // Takes the write lock at once, so a read followed by a write cannot fail midway for want of
    // it. If this throws, the destructor does not run and no rollback is tried.
    connection_.execute_script("BEGIN IMMEDIATE");
}

sqlite_transaction::~sqlite_transaction() {
    if (open_) {
        try {
            connection_.execute_script("ROLLBACK");
        } catch (const sqlite_error&) {
            // The transaction is already gone when SQLite rolled it back itself.
        }
    }
}

void sqlite_transaction::commit() {
    connection_.execute_script("COMMIT");
    // Still true when COMMIT throws, so the destructor rolls back.
    open_ = false;
}

}  // namespace glimmerfen::service
