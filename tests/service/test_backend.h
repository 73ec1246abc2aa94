#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "storage/storage.h"

namespace glimmerfen::testing {

// The service tests run once per storage backend: on the SQLite file of the data folder (the
// default), and with GLIMMERFEN_TEST_BACKEND=postgresql on a database of the test cluster. There,
// each data folder stands for a database of its own, made at its first use and dropped when the
// test process ends, so a service restarted on the same folder finds its data again.
bool testing_postgres();

// "--database URL" for the database of `data_dir` on PostgreSQL; nothing on SQLite.
std::vector<std::string> backend_args(const std::filesystem::path& data_dir);

// The storage a service on `data_dir` would use, opened in this process.
std::unique_ptr<service::storage> open_test_storage(const std::filesystem::path& data_dir);

// Everything stored for a service on `data_dir`: the bytes of the SQLite files, or the text of
// every row of every table on PostgreSQL. For tests that look for what must never be stored.
std::string stored_bytes(const std::filesystem::path& data_dir);

// For tests that change what a service stored behind its back. The SQL must read the same on
// both backends (plain INSERT, UPDATE and SELECT do).
void execute_sql(const std::filesystem::path& data_dir, const std::string& sql);
std::int64_t query_int64(const std::filesystem::path& data_dir, const std::string& sql);
// What an operator does after writing a restriction with SQL of their own, as the operator
// commands do: touches the data folder's marker, or notifies the instances on PostgreSQL.
void announce_restriction_change(const std::filesystem::path& data_dir);
// 'text' with its quotes doubled, for splicing a test's own values into such SQL.
std::string sql_quoted(const std::string& text);

}  // namespace glimmerfen::testing
