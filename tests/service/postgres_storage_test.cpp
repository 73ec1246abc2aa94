#include <gtest/gtest.h>
#include <sodium.h>

#include <atomic>
#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "accounts/sessions.h"
#include "postgres_server.h"
#include "service_api.h"
#include "storage/postgres/postgres_instance_lock.h"
#include "storage/postgres/postgres_migrations.h"
#include "storage/postgres/postgres_storage.h"
#include "storage/save_balances.h"

namespace glimmerfen::testing {
namespace {

using service::postgres_storage;

// A database of its own for each test, and two storages on it standing for two instances.
class PostgresStorageTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_GE(sodium_init(), 0); }
    void TearDown() override {
        first.reset();
        second.reset();
        server.drop_database(name);
    }

    static std::string fresh_name() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("pg_") + info->name();
        for (auto& c : name) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return name.substr(0, 60);
    }
    std::string url() const { return server.url(name); }
    std::int64_t count(const std::string& sql) const { return std::stoll(server.query(name, sql)); }

    std::int64_t add_verified(const std::string& email, const std::string& username) {
        first->register_pending({email, username, "hash", "code", 100, 1});
        auto found = first->find_account(email);
        EXPECT_TRUE(first->mark_verified(found->id, "code", 2, 5));
        return found->id;
    }
    // Runs `body(i, storage)` on `threads` threads at once, half of them on each instance.
    void at_once(int threads, const std::function<void(int, service::storage&)>& body) {
        std::atomic<int> ready{0};
        std::vector<std::thread> running;
        for (int i = 0; i < threads; ++i) {
            running.emplace_back([&, i] {
                ++ready;
                while (ready < threads) {
                    std::this_thread::yield();
                }
                body(i, i % 2 == 0 ? *first : *second);
            });
        }
        for (auto& thread : running) {
            thread.join();
        }
    }

    const postgres_server& server = test_postgres();
    std::string name = [this] {
        auto chosen = fresh_name();
        server.create_database(chosen);
        return chosen;
    }();
    std::unique_ptr<postgres_storage> first = std::make_unique<postgres_storage>(url());
    std::unique_ptr<postgres_storage> second = std::make_unique<postgres_storage>(url());
};

TEST_F(PostgresStorageTest, MigrationsRunOnceEachInOrderEvenWhenInstancesStartTogether) {
    first.reset();
    second.reset();
    server.execute(name,
                   "DROP TABLE save_versions, gifts, leaderboard, saves, sessions, accounts, "
                   "schema_migrations");
    std::vector<std::thread> starting;
    std::atomic<int> failures{0};
    for (int i = 0; i < 4; ++i) {
        starting.emplace_back([&] {
            try {
                postgres_storage store(url());
            } catch (const std::exception&) {
                ++failures;
            }
        });
    }
    for (auto& thread : starting) {
        thread.join();
    }
    EXPECT_EQ(failures, 0);
    std::string every_step = "1";
    for (int step = 2; step <= service::latest_postgres_schema_version(); ++step) {
        every_step += "," + std::to_string(step);
    }
    EXPECT_EQ(server.query(name,
                           "SELECT string_agg(version::text, ',' ORDER BY version) "
                           "FROM schema_migrations"),
              every_step);
    EXPECT_EQ(count("SELECT count(*) FROM information_schema.columns WHERE table_name = "
                    "'accounts' AND column_name = 'code_sent_at'"),
              1)
        << "the second step ran after the first";

    server.execute(name, "INSERT INTO schema_migrations VALUES (" +
                             std::to_string(service::latest_postgres_schema_version() + 1) +
                             ", 0)");
    try {
        postgres_storage newer(url());
        ADD_FAILURE() << "a schema from a newer service was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("newer"), std::string::npos) << error.what();
    }

    auto other = fresh_name() + "_empty";
    server.create_database(other);
    EXPECT_THROW(postgres_storage(server.url(other), postgres_storage::schema::require_existing),
                 std::runtime_error);
    EXPECT_EQ(server.query(other, "SELECT to_regclass('accounts')"), "")
        << "an operator command on an unserved database creates nothing";
    server.drop_database(other);
}

TEST_F(PostgresStorageTest, EightThreadsOnTwoInstancesAcceptOneGiftOnce) {
    auto wren = add_verified("wren@example.com", "Wren");
    auto rook = add_verified("rook@example.com", "Rook");
    first->put_save(wren, R"({"bubbleCount":"5000","diamonds":40,"rubies":"7"})", 1);
    auto sent = second->send_gift(
        {wren, "wren@example.com", "rook@example.com", "bubbles", 1200, 1'700'000'000'000});
    ASSERT_EQ(sent.outcome, service::gift_sent::sent);

    std::atomic<int> accepted{0};
    std::atomic<int> refused{0};
    at_once(8, [&](int, service::storage& store) {
        auto outcome = store.accept_gift(rook, sent.timestamp, "Rook", 2);
        ++(outcome == service::gift_accepted::accepted ? accepted : refused);
    });
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(refused, 7);
    auto saved = service::save_balances::json::parse(*first->get_save(rook));
    EXPECT_EQ(service::save_balances::read(saved, "bubbles"), 1200);
    EXPECT_EQ(saved["username"], "Rook") << "a player who never saved gets a minimal record";
    EXPECT_TRUE(second->pending_gifts(rook).empty());
}

TEST_F(PostgresStorageTest, ConcurrentSendsNeverSpendMoreThanTheBalanceAndTakeDistinctTimes) {
    auto wren = add_verified("wren@example.com", "Wren");
    add_verified("rook@example.com", "Rook");
    auto rook = first->find_account("rook@example.com")->id;
    first->put_save(wren, R"({"bubbleCount":"1000"})", 1);
    std::atomic<int> sent{0};
    at_once(8, [&](int, service::storage& store) {
        // All at the same millisecond: the recipient's times must still come out distinct.
        auto result = store.send_gift(
            {wren, "wren@example.com", "rook@example.com", "bubbles", 300, 1'700'000'000'000});
        if (result.outcome == service::gift_sent::sent) {
            ++sent;
        } else {
            EXPECT_EQ(result.outcome, service::gift_sent::not_enough);
        }
    });
    EXPECT_EQ(sent, 3);
    auto saved = service::save_balances::json::parse(*second->get_save(wren));
    EXPECT_EQ(service::save_balances::read(saved, "bubbles"), 100);
    auto gifts = first->pending_gifts(rook);
    ASSERT_EQ(gifts.size(), 3u);
    std::set<std::int64_t> times;
    for (const auto& gift : gifts) {
        times.insert(gift.timestamp);
    }
    EXPECT_EQ(times,
              (std::set<std::int64_t>{1'700'000'000'000, 1'700'000'000'001, 1'700'000'000'002}));
}

TEST_F(PostgresStorageTest, ConcurrentSavesOfOneAccountEachKeepTheSaveTheyReplace) {
    auto wren = add_verified("wren@example.com", "Wren");
    // No save yet: the first writers race to insert one, and only one of them may.
    at_once(8, [&](int i, service::storage& store) {
        store.put_save(wren, R"({"bubbleCount":")" + std::to_string(i) + R"("})", 100 + i);
    });
    std::set<std::int64_t> seen;
    for (const auto& version : first->save_versions(wren)) {
        seen.insert(version.bubbles);
    }
    EXPECT_EQ(seen.size(), 7u) << "seven of eight saves were replaced, each kept once";
    auto current = service::save_balances::json::parse(*second->get_save(wren));
    seen.insert(service::save_balances::read(current, "bubbles"));
    EXPECT_EQ(seen, (std::set<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(PostgresStorageTest, LimitsHoldAcrossInstances) {
    auto wren = add_verified("wren@example.com", "Wren");
    service::session_rules rules;
    at_once(16, [&](int, service::storage& store) {
        store.add_session(service::session_token_hash(service::new_session_token()), wren, 10,
                          rules);
    });
    EXPECT_EQ(count("SELECT count(*) FROM sessions"), rules.max_per_account);

    first->register_pending({"birch@example.com", "Birch", "hash", "code", 1000, 1});
    auto birch = first->find_account("birch@example.com")->id;
    at_once(12, [&](int, service::storage& store) { store.count_failed_code(birch, 5); });
    EXPECT_EQ(first->find_account("birch@example.com")->code_attempts, 5);

    std::atomic<int> created{0};
    at_once(8, [&](int i, service::storage& store) {
        auto outcome = store.register_pending({"cedar@example.com", "Cedar" + std::to_string(i),
                                               "hash", "code" + std::to_string(i), 1000, 1});
        if (outcome == service::registration_outcome::created) {
            ++created;
        } else {
            EXPECT_EQ(outcome, service::registration_outcome::held);
        }
    });
    EXPECT_EQ(created, 1) << "one registration wins; the others wait for its code";
}

TEST_F(PostgresStorageTest, SessionsAndCodesAreSeenByEveryInstance) {
    first->register_pending({"wren@example.com", "Wren", "hash", "code", 100, 1});
    auto wren = second->find_account("wren@example.com")->id;
    EXPECT_TRUE(second->mark_verified(wren, "code", 2, 5));
    EXPECT_TRUE(first->find_account("wren@example.com")->verified);
    service::session_rules rules;
    auto token = service::session_token_hash(service::new_session_token());
    first->add_session(token, wren, 10, rules);
    EXPECT_EQ(second->account_for_session(token, 11, rules)->owner.email, "wren@example.com");
    second->remove_session(token);
    EXPECT_FALSE(first->account_for_session(token, 12, rules));
}

TEST_F(PostgresStorageTest, ConnectionsCutByTheServerAreReplaced) {
    auto wren = add_verified("wren@example.com", "Wren");
    first->put_save(wren, R"({"bubbleCount":"5"})", 1);
    // As a restart or failover of the database server would leave the idle connections.
    server.execute(
        "postgres",
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name + "'");
    EXPECT_EQ(first->register_pending({"rook@example.com", "Rook", "hash", "code", 100, 1}),
              service::registration_outcome::created)
        << "a transaction cut off before its commit runs again on a new connection";
    EXPECT_EQ(*first->get_save(wren), R"({"bubbleCount":"5"})");
}

TEST_F(PostgresStorageTest, SearchReadsLevelAndBubblesLikeTheSqliteBackend) {
    auto wren = add_verified("wren@example.com", "wren");
    auto ash = add_verified("ash@example.com", "Ash_W");
    add_verified("awe@example.com", "Awe");
    first->put_save(wren, R"({"combatLevel": 4.9, "bubbleCount": "12abc"})", 1);
    first->put_save(ash, "not json", 1);
    auto found = second->search_players("W", 50);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].username, "Ash_W") << "ordered by name without regard to case";
    EXPECT_EQ(found[0].level, 1);
    EXPECT_EQ(found[0].bubbles, 0);
    EXPECT_EQ(found[2].username, "wren");
    EXPECT_EQ(found[2].level, 4);
    EXPECT_EQ(found[2].bubbles, 12);
    EXPECT_EQ(second->search_players("_W", 50).size(), 1u) << "_ is no wildcard";
}

TEST_F(PostgresStorageTest, SeededPlayersKeepTheirNamesWhateverTheyHold) {
    std::vector<service::seeded_player> players = {{"a@seed.invalid", R"(Quote " and \ back)", 10},
                                                   {"b@seed.invalid", "Brace {x,y} NULL", 20},
                                                   {"c@seed.invalid", "Plain", 30}};
    first->seed_players(players, 5);
    EXPECT_EQ(second->account_count(), 3);
    std::map<std::int64_t, std::int64_t> scores;
    second->for_each_score([&](std::int64_t bubbles, std::int64_t id) { scores[id] = bubbles; });
    ASSERT_EQ(scores.size(), 3u);
    for (const auto& player : players) {
        auto id = first->find_account(player.email)->id;
        auto entry = second->get_leaderboard_entry(id);
        ASSERT_TRUE(entry) << player.email;
        EXPECT_EQ(entry->username, player.username);
        EXPECT_EQ(scores[id], player.bubbles);
    }
}

TEST_F(PostgresStorageTest, OnlyOneKindOfInstanceServesADatabase) {
    using lock = service::postgres_instance_lock;
    {
        lock sole(url(), lock::kind::sole);
        for (auto kind : {lock::kind::sole, lock::kind::shared}) {
            EXPECT_THROW(lock(url(), kind), std::runtime_error);
        }
    }
    lock shared(url(), lock::kind::shared);
    lock also_shared(url(), lock::kind::shared);
    try {
        lock sole(url(), lock::kind::sole);
        ADD_FAILURE() << "an in-memory ranking joined instances that share one";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("--leaderboard"), std::string::npos);
    }
}

// Through the real service: what an operator meets at the start.
class PostgresServiceTest : public ::testing::Test {
  protected:
    std::string url() const { return server.url(name); }

    const postgres_server& server = test_postgres();
    std::string name = [this] {
        std::string chosen = "pg_service_" + std::to_string(::getpid());
        server.drop_database(chosen);
        server.create_database(chosen);
        return chosen;
    }();
    temp_dir dir;
};

TEST_F(PostgresServiceTest, ASecondInstanceWithoutASharedLeaderboardIsRefused) {
    service_process first(dir.path() / "first", {"--database", url()});
    auto token = create_player(first, "wren@example.com", "Wren");
    std::string output;
    EXPECT_EQ(run_service_command({"--data-dir", (dir.path() / "second").string(), "--port", "0",
                                   "--database", url()},
                                  &output),
              1);
    EXPECT_NE(output.find("only one instance may serve a database"), std::string::npos) << output;
    EXPECT_EQ(run_service_command({"--data-dir", (dir.path() / "third").string(), "--port", "0",
                                   "--database", url(), "--leaderboard", "redis://127.0.0.1:1"},
                                  &output),
              1);
    EXPECT_NE(output.find("without --leaderboard already serves"), std::string::npos) << output;

    auto first_client = first.client();
    ASSERT_EQ(post(first_client, "/prod/save",
                   {{"userId", "wren@example.com"}, {"gameState", {{"bubbleCount", "77"}}}}, token)
                  .status,
              200);
    ASSERT_EQ(first.stop(), 0);
    service_process again(dir.path() / "second", {"--database", url()});
    auto client = again.client();
    EXPECT_EQ(get(client, with_user("/prod/save", "wren@example.com"), token).body["gameState"],
              json({{"bubbleCount", "77"}}))
        << "the session and the save live in the database, not in the instance that made them";
    server.drop_database(name);
}

TEST_F(PostgresServiceTest, CredentialsComeOnlyFromTheEnvironmentAndAreNeverShown) {
    std::string output;
    auto with_password =
        "postgresql://glimmerfen_test:Hunter2-Secret@127.0.0.1:" + std::to_string(server.port()) +
        "/" + name;
    EXPECT_EQ(run_service_command({"--data-dir", dir.path().string(), "--database", with_password},
                                  &output),
              2);
    EXPECT_NE(output.find("PGPASSWORD"), std::string::npos) << output;
    EXPECT_EQ(output.find("Hunter2-Secret"), std::string::npos) << output;

    // A wrong password from the environment: the start fails, naming the database only.
    ::setenv("PGPASSWORD", "Wrong-Secret-4417", 1);
    ::setenv("PGPASSFILE", "/dev/null", 1);
    EXPECT_EQ(
        run_service_command({"--data-dir", dir.path().string(), "--database", url()}, &output), 1);
    server.export_credentials();
    EXPECT_NE(output.find("cannot connect to the database " + url()), std::string::npos) << output;
    EXPECT_EQ(output.find("Wrong-Secret-4417"), std::string::npos) << output;

    service_process running(dir.path() / "data", {"--database", url()});
    create_player(running, "wren@example.com", "Wren");
    std::ifstream password_file(server.password_file());
    std::string line;
    std::getline(password_file, line);
    auto password = line.substr(line.rfind(':') + 1);
    ASSERT_GE(password.size(), 32u);
    ASSERT_EQ(running.stop(), 0);
    EXPECT_EQ(running.standard_output().find(password), std::string::npos);
    server.drop_database(name);
}

}  // namespace
}  // namespace glimmerfen::testing
