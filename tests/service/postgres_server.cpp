/*
 * Runs a throwaway PostgreSQL cluster for tests and gives them databases on it. Starting one
 * creates a data folder under the temporary directory, and writes a password file and a key=value
 * state file into the state folder. That state file is the link between processes: attaching reads
 * the port from it, and stopping reads the data folder and program folder. Tests reach the cluster
 * through test_postgres, which attaches to a shared one or starts its own, then exports the
 * credentials that the plain URLs leave out. Database helpers open a fresh connection per call.
 */
#include "postgres_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <sodium.h>
#include <pqxx/pqxx>

extern char** environ;

namespace glimmerfen::testing {

namespace {

namespace fs = std::filesystem;

const char* const SUPERUSER = "glimmerfen_test";
// Users the server may run as when the tests run as root: Debian's own, else the classic one.
const char* const SERVER_USERS[] = {"postgres", "nobody"};

fs::path state_file(const fs::path& state_dir) {
    return state_dir / "cluster.env";
}

// The newest installed server's programs: /usr/lib/postgresql/<version>/bin on Debian.
fs::path server_bin_dir() {
    // The version is compared as a number, so 16 beats 9, which a text comparison would get wrong.
    // With the error_code overload a missing directory gives an empty loop instead of an
    // exception, and the check after the loop reports it.
    fs::path best;
    int best_version = -1;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error)) {
        auto bin = entry.path() / "bin";
        int version = std::atoi(entry.path().filename().c_str());
        if (fs::exists(bin / "initdb") && version > best_version) {
            best = bin;
            best_version = version;
        }
    }
    if (best.empty()) {
        throw std::runtime_error(
            "no PostgreSQL server under /usr/lib/postgresql (install Debian's postgresql)");
    }
    return best;
}

struct server_account {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Answers nothing unless the process is root, in which case commands run as the current user.
// PostgreSQL refuses to run as root, so a root process needs another account, and the first name
// in SERVER_USERS that exists wins.
std::optional<server_account> unprivileged_account() {
    if (::geteuid() != 0) {
        return std::nullopt;
    }
    for (const char* name : SERVER_USERS) {
        if (const passwd* found = ::getpwnam(name)) {
            return server_account{name, found->pw_uid, found->pw_gid};
        }
    }
    throw std::runtime_error(
        "running as root, but there is no postgres or nobody user to run "
        "the PostgreSQL server as");
}

// Runs a program to its end with its output appended to `log`; answers the exit status.
int run(std::vector<std::string> args, const std::optional<server_account>& as,
        const fs::path& log) {
    // The prefix has to go in before argv is built, because argv holds pointers into the strings
    // of args and an insertion would invalidate them.
    if (as) {
        args.insert(args.begin(), {"runuser", "-u", as->name, "--"});
    }
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The log is opened before runuser changes the account, so the server's account needs no write
    // access to the state folder. The order of the actions matters too: stderr is duplicated from
    // stdout after stdout already points at the log.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        throw std::runtime_error("cannot start " + args[0]);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program ended by a signal answers 128 plus the signal number, as shells do: SIGKILL, 9,
    // gives 137. Callers can therefore treat any nonzero answer as failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A file that cannot be opened reads as empty text, which read_state turns into an empty map.
std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Mode 0600 matters for the password file: libpq ignores one that group or others can access.
void write_private(const fs::path& path, const std::string& text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::runtime_error("cannot write " + path.string());
    }
    ::close(fd);
}

std::map<std::string, std::string> read_state(const fs::path& state_dir) {
    std::map<std::string, std::string> state;
    std::istringstream lines(read_text(state_file(state_dir)));
    for (std::string line; std::getline(lines, line);) {
        // Splitting at the first equals sign lets a value contain more of them: "root=/tmp/a=b"
        // gives the key root and the value /tmp/a=b. Lines without one are skipped, and a repeated
        // key keeps its last value.
        auto equals = line.find('=');
        if (equals != std::string::npos) {
            state[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return state;
}

// The zeroed address asks for port 0, so the kernel picks an unused port on loopback; getsockname
// then overwrites address with the chosen one, in network byte order.
int free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot find a free port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

// Needs sodium_init first, which start calls. The 24 random bytes become 48 hex digits plus a
// terminator, and hex has no colon or backslash that would need escaping in the password file.
std::string random_password() {
    unsigned char bytes[24];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

// Does nothing without an account, since the files then already belong to the user who runs the
// server.
void hand_over(const fs::path& path, const std::optional<server_account>& as) {
    if (as && ::chown(path.c_str(), as->uid, as->gid) != 0) {
        throw std::runtime_error("cannot give " + path.string() + " to " + as->name);
    }
}

// Names the password file instead of holding the password, so these connections work even before
// export_credentials has been called.
std::string connection_string(const postgres_server& server, const std::string& database) {
    return "host=127.0.0.1 port=" + std::to_string(server.port()) + " user=" + server.user() +
           " dbname=" + database + " passfile=" + server.password_file().string() +
           " connect_timeout=10";
}

// Names are spliced unquoted into SQL, where a database name cannot be a bound parameter.
// Lowercase is required because PostgreSQL folds unquoted names: "Orders" would create orders, and
// a later connection to Orders would not find it.
void check_name(const std::string& name) {
    if (name.empty() ||
        name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
        throw std::invalid_argument("not a plain database name: " + name);
    }
}

}  // namespace

std::unique_ptr<postgres_server> postgres_server::start(const fs::path& state_dir) {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium cannot start");
    }
    fs::create_directories(state_dir);
    // A cluster left behind by a run that was cut short goes first.
    if (fs::exists(state_file(state_dir))) {
        stop(state_dir);
    }
    auto bin = server_bin_dir();
    auto as = unprivileged_account();
    std::string pattern = (fs::temp_directory_path() / "glimmerfen-postgres-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot create a folder for the cluster");
    }
    fs::path root = pattern;
    // mkdtemp makes the folder accessible to its owner alone, so the server's account must own it
    // before initdb can create data inside.
    hand_over(root, as);
    auto data = root / "data";
    auto log = state_dir / "server.log";
    auto password = random_password();
    auto initial_password = root / "initial-password";
    write_private(initial_password, password + "\n");
    hand_over(initial_password, as);

    std::unique_ptr<postgres_server> server(new postgres_server);
    server->port_ = free_port();
    server->user_ = SUPERUSER;
    server->password_file_ = state_dir / "pgpass";
    // The fields are host, port, database, user and password; the asterisk makes the entry match
    // whichever database a test creates.
    write_private(server->password_file_, "127.0.0.1:" + std::to_string(server->port_) +
                                              ":*:" + SUPERUSER + ":" + password + "\n");
    // Written before the server starts, so that a stop finds the folder even if the start fails.
    write_private(state_file(state_dir), "root=" + root.string() +
                                             "\nport=" + std::to_string(server->port_) +
                                             "\nbin=" + bin.string() + "\n");

    // TCP connections must give the password, while the Unix socket trusts its callers; that
    // socket lives in the root folder, which mkdtemp closed to other users.
    int initialised = run({(bin / "initdb").string(), "-D", data.string(), "-U", SUPERUSER,
                           "--pwfile", initial_password.string(), "--auth-local=trust",
                           "--auth-host=scram-sha-256", "-E", "UTF8", "--no-locale", "--no-sync"},
                          as, log);
    // The password file for initdb is used once, so it goes before the result is checked and a
    // failed run does not leave it behind.
    fs::remove(initial_password);
    if (initialised != 0) {
        throw std::runtime_error("initdb failed; see " + log.string());
    }
    // Durability of the test cluster itself does not matter (the tests kill services, never the
    // server); without fsync it starts and creates databases much faster.
    std::string server_options = "-p " + std::to_string(server->port_) + " -k " + root.string() +
                                 " -c listen_addresses=127.0.0.1 -c fsync=off"
                                 " -c full_page_writes=off -c max_connections=400";
    // With -w, pg_ctl returns once the server accepts connections or 60 seconds have passed, so
    // callers can connect as soon as start returns. The server's own log sits in root because its
    // account can write there.
    if (run({(bin / "pg_ctl").string(), "-D", data.string(), "-l", (root / "server.log").string(),
             "-o", server_options, "-w", "-t", "60", "start"},
            as, log) != 0) {
        throw std::runtime_error("the PostgreSQL server did not start; see " + log.string() +
                                 " and " + (root / "server.log").string());
    }
    return server;
}

std::unique_ptr<postgres_server> postgres_server::attach(const fs::path& state_dir) {
    auto state = read_state(state_dir);
    // A missing state file and one without a port both end here, as the lookup yields an empty
    // string for an absent key.
    if (state["port"].empty()) {
        throw std::runtime_error("no PostgreSQL cluster described in " + state_dir.string());
    }
    std::unique_ptr<postgres_server> server(new postgres_server);
    server->port_ = std::stoi(state["port"]);
    server->user_ = SUPERUSER;
    server->password_file_ = state_dir / "pgpass";
    return server;
}

// Answers false when no cluster is described, so calling it again after a stop is harmless. The
// check on root also keeps the removal below from working on an empty path.
bool postgres_server::stop(const fs::path& state_dir) {
    auto state = read_state(state_dir);
    if (state["root"].empty()) {
        return false;
    }
    fs::path root = state["root"];
    std::optional<server_account> as = unprivileged_account();
    // The server keeps postmaster.pid while it runs, so a cluster whose start failed earlier skips
    // pg_ctl and just has its files removed. Immediate mode skips the clean shutdown, which is
    // fine for data about to be deleted, and -w waits for the end before the folder goes.
    if (fs::exists(root / "data" / "postmaster.pid")) {
        run({(fs::path(state["bin"]) / "pg_ctl").string(), "-D", (root / "data").string(), "-m",
             "immediate", "-w", "stop"},
            as, state_dir / "server.log");
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    fs::remove(state_file(state_dir), ignored);
    fs::remove(state_dir / "pgpass", ignored);
    return true;
}

// Carries neither user nor password; libpq takes them from the variables that export_credentials
// sets. PGPASSWORD is cleared there because it would take precedence over the password file.
std::string postgres_server::url(const std::string& database) const {
    return "postgresql://127.0.0.1:" + std::to_string(port_) + "/" + database;
}

void postgres_server::export_credentials() const {
    ::setenv("PGUSER", user_.c_str(), 1);
    ::setenv("PGPASSFILE", password_file_.c_str(), 1);
    ::unsetenv("PGPASSWORD");
}

void postgres_server::create_database(const std::string& name) const {
    check_name(name);
    pqxx::connection connection(connection_string(*this, "postgres"));
    // CREATE DATABASE and DROP DATABASE cannot run inside a transaction block, hence
    // nontransaction here and in drop_database. The connection goes to the postgres database, as a
    // database cannot be dropped from a session connected to it.
    pqxx::nontransaction work(connection);
    work.exec("CREATE DATABASE " + name + " TEMPLATE template0 ENCODING 'UTF8'");
}

void postgres_server::drop_database(const std::string& name) const {
    check_name(name);
    pqxx::connection connection(connection_string(*this, "postgres"));
    pqxx::nontransaction work(connection);
    // FORCE ends sessions still connected to the database, which would otherwise make the drop
    // fail.
    work.exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
}

void postgres_server::execute(const std::string& database, const std::string& sql) const {
    pqxx::connection connection(connection_string(*this, database));
    pqxx::work work(connection);
    work.exec(sql);
    work.commit();
}

// Answers the first column of the first row as text; no rows, a null and an empty string all give
// "". The transaction is never committed, so changes made by the SQL are rolled back.
std::string postgres_server::query(const std::string& database, const std::string& sql) const {
    pqxx::connection connection(connection_string(*this, database));
    pqxx::work work(connection);
    auto rows = work.exec(sql);
    if (rows.empty() || rows[0][0].is_null()) {
        return "";
    }
    return rows[0][0].as<std::string>();
}

namespace {

// A cluster this process started for itself, stopped when the process ends.
struct own_cluster {
    fs::path state_dir;
    std::unique_ptr<postgres_server> server;
    ~own_cluster() {
        // An empty state_dir means the cluster was attached, not started here, and must keep
        // running for the other processes that share it.
        if (!state_dir.empty()) {
            postgres_server::stop(state_dir);
            std::error_code ignored;
            fs::remove_all(state_dir, ignored);
        }
    }
};

}  // namespace

// Clusters of processes that ended without stopping theirs (killed, or cut off by a debugger).
void stop_orphaned_clusters() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), error)) {
        auto name = entry.path().filename().string();
        // Data folders start with "glimmerfen-postgres-" too; the longer prefix picks out state
        // folders.
        if (name.rfind("glimmerfen-postgres-state-", 0) != 0) {
            continue;
        }
        auto owner = std::atoi(read_state(entry.path())["owner"].c_str());
        // Signal 0 delivers nothing and just tests whether the process exists. ESRCH means it is
        // gone, while EPERM would mean it lives under another user. A missing owner line reads as
        // 0 and is left alone, which also covers a cluster still starting.
        if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH) {
            postgres_server::stop(entry.path());
            fs::remove_all(entry.path(), error);
        }
    }
}

// The first call sets up the cluster and the rest reuse it; call_once makes concurrent first calls
// wait. A shared folder without a state file is passed over and a private cluster is started.
const postgres_server& test_postgres() {
    static own_cluster cluster;
    static std::once_flag once;
    std::call_once(once, [] {
        if (const char* shared = std::getenv("GLIMMERFEN_TEST_POSTGRES");
            shared && fs::exists(state_file(shared))) {
            cluster.server = postgres_server::attach(shared);
        } else {
            std::string pattern =
                (fs::temp_directory_path() / "glimmerfen-postgres-state-XXXXXX").string();
            if (!::mkdtemp(pattern.data())) {
                throw std::runtime_error("cannot create a folder for the cluster's state");
            }
            stop_orphaned_clusters();
            // Set before start, so that the destructor also cleans up after a start that throws.
            cluster.state_dir = pattern;
            cluster.server = postgres_server::start(cluster.state_dir);
            // Has to follow start, which truncates the state file; appending keeps its root, port
            // and bin lines.
            std::ofstream(state_file(cluster.state_dir), std::ios::app)
                << "owner=" << ::getpid() << "\n";
        }
        cluster.server->export_credentials();
    });
    return *cluster.server;
}

}  // namespace glimmerfen::testing
