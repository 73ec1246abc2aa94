/*
 * Turns the command line into one of the option structs that command can hold, and refuses bad
 * input with usage_error. flag_reader first splits the arguments into a map of names and values;
 * the leading word, if there is one, then picks the parser that takes out the names it knows.
 * Taking a name removes it, so each parser ends by checking that nothing is left, which is how
 * unknown options are found. Options that are not given keep the defaults of their struct.
 */
#include "options.h"

#include <charconv>
#include <map>

#include "service_urls.h"

namespace glimmerfen::service {

namespace {

// The defaults and ranges told here are plain text, repeated from the structs in options.h and the
// parsers below, so a change to either must be made here too.
constexpr const char* USAGE = R"(Usage:
  glimmerfen-service [options]
      Serves the game service and the leaderboard service under /prod.
  glimmerfen-service restrict --data-dir DIR --email ADDR --status banned|blocked [--message TEXT]
      Restricts an account: its saves are refused and the game is told why.
  glimmerfen-service unrestrict --data-dir DIR --email ADDR
      Lifts a restriction.
  glimmerfen-service seed-leaderboard --data-dir DIR --players N
      Fills a new, empty data folder with N synthetic players (for load tests).
  glimmerfen-service save-versions --data-dir DIR --email ADDR
      Lists the earlier saves kept for an account, newest first.
  glimmerfen-service restore-save --data-dir DIR --email ADDR --version N
      Makes the account's earlier save N its save again; the save it replaces is kept.
  Each command takes --database URL in place of --data-dir for a PostgreSQL database.

Options:
  --listen ADDR            address to listen on (default 127.0.0.1)
  --port N                 port (default 0: any free port)
  --port-file FILE         write the chosen port to FILE once the server listens
  --data-dir DIR           database glimmerfen.db and outbox/ (default ./glimmerfen-data)
  --init                   create the database even though DIR was served before and its
                           database is missing or empty (all players start anew)
  --allow-damaged-database serve a database that fails its integrity check (warns)
  --database URL           keep accounts, saves and gifts in PostgreSQL instead of DIR's
                           SQLite file: postgresql://host:port/dbname[?params]; the URL
                           must not hold a password: user and password come from the
                           environment (PGUSER, PGPASSWORD) or a password file
                           (~/.pgpass, or PGPASSFILE), as libpq reads them
  --leaderboard URL        rank players in Redis: redis://host:port[/db]. Without it the
                           ranking lives in this process, so only ONE instance may serve a
                           database: a second one on the same PostgreSQL database without
                           --leaderboard is refused
  --tls-cert FILE          serve HTTPS with this certificate (PEM) ...
  --tls-key FILE           ... and this private key (PEM)
  --smtp-url URL           send mail through this SMTP server (smtp:// or smtps://);
                           user and password come from GLIMMERFEN_SMTP_USER and
                           GLIMMERFEN_SMTP_PASSWORD
  --mail-from ADDR         sender address of the mails (required with --smtp-url)
  --parent-pid PID         stop when that process is gone (checked every second)
  --password-cost COST     argon2id cost: interactive (default), moderate, or min (tests only)
  --code-ttl-seconds N     lifetime of a verification code (default 900)
  --login-failures-per-account N
                           failed logins for one account (e-mail address) before
                           each further try waits (default 5; 0: no limit)
  --login-failures-per-address N
                           the same for one network address (default 20; 0: no limit)
  --login-delay-seconds N  the first such wait; it doubles up to 15 minutes (default 2).
                           Each instance counts failed logins on its own: behind a load
                           balancer the tries allowed grow with the number of instances
  --max-connections-per-address N
                           open connections one client address may hold (default 32;
                           0: no limit, for a service behind a reverse proxy)
  --metrics-listen HOST:PORT
                           serve /metrics (Prometheus), /healthz and /readyz on this
                           address of their own, such as 127.0.0.1:9464 ([::1]:9464 for
                           IPv6; port 0: any free port); off by default. The players'
                           port answers /healthz and /readyz, never /metrics
  --access-log FILE        append a JSON line per request to FILE (time, method, route,
                           status, duration, bytes; never a token, address or query)
  --help                   show this text
Without --smtp-url each mail is written to DIR/outbox/ and named on standard output.
)";

// Flags that stand alone, without a value.
bool is_switch(const std::string& name) {
    // A flag missing from this list would take the argument after it as its value: without --init
    // here, "--init --port 80" would read "--port" as the value of --init and then stop at "80".
    return name == "--help" || name == "--init" || name == "--allow-damaged-database";
}

// Reads "--name value" and "--name=value" pairs into a map; repeated or unknown names are refused.
class flag_reader {
  public:
    // Only the form of the arguments is checked here, not whether a name is known, since that
    // depends on the command. The caller sets first to skip the program name and, when there is
    // one, the command word.
    flag_reader(int argc, const char* const* argv, int first) {
        for (int i = first; i < argc; ++i) {
            std::string arg = argv[i];
            // True unless the argument starts with two dashes: rfind with position 0 looks at the
            // start only.
            if (arg.rfind("--", 0) != 0) {
                throw usage_error("unexpected argument: " + arg);
            }
            auto equals = arg.find('=');
            // Without an equals sign the position is npos, and substr then yields the whole
            // argument.
            std::string name = arg.substr(0, equals);
            std::string value;
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (is_switch(name)) {
                value = "";
            } else if (i + 1 < argc) {
                // The next argument is the value whatever it looks like, even if it starts with
                // dashes. Advancing i keeps the loop from reading it again as an option.
                value = argv[++i];
            } else {
                throw usage_error(name + " needs a value");
            }
            // emplace leaves an existing entry alone and reports false, so a repeated option is an
            // error rather than the last one winning. "--port 80 --port=81" ends here.
            if (!values_.emplace(name, value).second) {
                throw usage_error(name + " is given twice");
            }
        }
    }

    bool has(const std::string& name) const { return values_.count(name) > 0; }

    // Removes the entry as well as returning it, so a second take of the same name finds nothing.
    // The value is copied out first because erase destroys it.
    std::optional<std::string> take(const std::string& name) {
        auto found = values_.find(name);
        if (found == values_.end()) {
            return std::nullopt;
        }
        auto value = found->second;
        values_.erase(found);
        return value;
    }

    std::string take_required(const std::string& name) {
        auto value = take(name);
        // An empty value counts as missing, so "--email=" is refused in the same words as no
        // --email at all.
        if (!value || value->empty()) {
            throw usage_error(name + " is required");
        }
        return *value;
    }

    // Meaningful only after a parser has taken all its options; called earlier, it would refuse
    // valid ones. With several unknown names, the one first in alphabetical order is reported, not
    // the first typed.
    void expect_nothing_left() const {
        if (!values_.empty()) {
            throw usage_error("unknown option: " + values_.begin()->first);
        }
    }

  private:
    std::map<std::string, std::string> values_;
};

// Both bounds are allowed values. The whole text must be a decimal number: "80x" stops short of
// the end, while an empty text, " 80", "+80" and a number too large for 64 bits fail in
// from_chars. All of them get the same message, which names the range.
std::int64_t parse_number(const std::string& name, const std::string& text, std::int64_t low,
                          std::int64_t high) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        throw usage_error(name + " must be a whole number from " + std::to_string(low) + " to " +
                          std::to_string(high));
    }
    return value;
}

// Overwrites only the limits that were given. The first delay may not exceed the longest one
// already in limits, so the doubling starts at or below its ceiling.
void parse_login_limits(flag_reader& flags, login_limits& limits) {
    if (auto value = flags.take("--login-failures-per-account")) {
        limits.failures_per_account =
            static_cast<int>(parse_number("--login-failures-per-account", *value, 0, 1000));
    }
    if (auto value = flags.take("--login-failures-per-address")) {
        limits.failures_per_address =
            static_cast<int>(parse_number("--login-failures-per-address", *value, 0, 100000));
    }
    if (auto value = flags.take("--login-delay-seconds")) {
        limits.first_delay_seconds =
            parse_number("--login-delay-seconds", *value, 1, limits.longest_delay_seconds);
    }
}

bool take_switch(flag_reader& flags, const std::string& name) {
    auto value = flags.take(name);
    // The reader stores an empty value for a bare switch, so anything else came from the equals
    // form: "--init=no" is refused rather than read as switched on.
    if (value && !value->empty()) {
        throw usage_error(name + " takes no value");
    }
    return value.has_value();
}

// Compares with the players' port, so it must run after --port has been parsed into options.
void parse_monitoring(flag_reader& flags, run_options& options) {
    if (auto value = flags.take("--metrics-listen")) {
        options.metrics_listen = parse_listen_address(*value);
        if (!options.metrics_listen) {
            throw usage_error("--metrics-listen must be HOST:PORT, such as 127.0.0.1:9464");
        }
        if (options.metrics_listen->port != 0 && options.metrics_listen->port == options.port) {
            throw usage_error("--metrics-listen must not use the players' --port");
        }
    }
    if (auto value = flags.take("--access-log")) {
        if (value->empty()) {
            throw usage_error("--access-log needs a file");
        }
        options.access_log = *value;
    }
}

// Options are read in a fixed order, not as typed, so with several mistakes the first check in
// this function decides which one is reported.
run_options parse_run(flag_reader& flags) {
    run_options options;
    if (auto value = flags.take("--listen")) {
        options.listen = *value;
    }
    if (auto value = flags.take("--port")) {
        options.port = static_cast<int>(parse_number("--port", *value, 0, 65535));
    }
    options.port_file = flags.take("--port-file");
    if (auto value = flags.take("--data-dir")) {
        options.data_dir = *value;
    }
    options.database_url = flags.take("--database");
    if (options.database_url) {
        check_database_url(*options.database_url);
    }
    options.leaderboard_url = flags.take("--leaderboard");
    // The parsed result is dropped here, and the options keep the URL as text.
    if (options.leaderboard_url) {
        parse_redis_url(*options.leaderboard_url);
    }
    options.init = take_switch(flags, "--init");
    options.allow_damaged_database = take_switch(flags, "--allow-damaged-database");
    options.tls_cert = flags.take("--tls-cert");
    options.tls_key = flags.take("--tls-key");
    // True when exactly one of the two is given. Both mean HTTPS and neither means plain HTTP.
    if (options.tls_cert.has_value() != options.tls_key.has_value()) {
        throw usage_error("--tls-cert and --tls-key go together");
    }
    options.smtp_url = flags.take("--smtp-url");
    auto mail_from = flags.take("--mail-from");
    // The default sender in run_options does not satisfy this: real mail needs an address given on
    // purpose. Without --smtp-url, --mail-from is still accepted and replaces the default.
    if (options.smtp_url && !mail_from) {
        throw usage_error("--smtp-url needs --mail-from");
    }
    if (mail_from) {
        options.mail_from = *mail_from;
    }
    if (auto value = flags.take("--parent-pid")) {
        // The upper bound is that of a signed 32-bit number, so the cast to pid_t keeps the value.
        options.parent_pid = static_cast<pid_t>(parse_number("--parent-pid", *value, 1, INT32_MAX));
    }
    if (auto value = flags.take("--password-cost")) {
        auto cost = parse_password_cost(*value);
        if (!cost) {
            throw usage_error("--password-cost must be interactive, moderate or min");
        }
        options.cost = *cost;
    }
    if (auto value = flags.take("--code-ttl-seconds")) {
        // At most a week, which is 604,800 seconds. Zero is refused, since such a code would have
        // no lifetime.
        options.code_ttl_seconds = parse_number("--code-ttl-seconds", *value, 1, 7 * 24 * 3600);
    }
    if (auto value = flags.take("--max-connections-per-address")) {
        options.max_connections_per_address =
            parse_number("--max-connections-per-address", *value, 0, 100'000);
    }
    parse_login_limits(flags, options.login);
    parse_monitoring(flags, options);
    // Must stay behind the last take, including those in the two helpers above; an option read
    // after this line would be refused as unknown.
    flags.expect_nothing_left();
    return options;
}

// Operator commands work on a data folder's SQLite file or, with --database, on PostgreSQL.
void parse_store(flag_reader& flags, std::string& data_dir,
                 std::optional<std::string>& database_url) {
    // With a database URL the data folder is optional and may end up empty. Without one it must be
    // named, unlike when serving, where a default folder applies: an operator command should not
    // pick its target silently.
    database_url = flags.take("--database");
    if (database_url) {
        check_database_url(*database_url);
        data_dir = flags.take("--data-dir").value_or("");
    } else {
        data_dir = flags.take_required("--data-dir");
    }
}

restrict_options parse_restrict(flag_reader& flags) {
    restrict_options options;
    parse_store(flags, options.data_dir, options.database_url);
    options.email = flags.take_required("--email");
    options.status = flags.take_required("--status");
    // Checked here because the status is kept as plain text from now on. The comparison is exact,
    // so "Banned" is refused.
    if (options.status != "banned" && options.status != "blocked") {
        throw usage_error("--status must be banned or blocked");
    }
    // Optional, and without it message stays empty rather than holding an empty text; "--message="
    // does give an empty text.
    options.message = flags.take("--message");
    flags.expect_nothing_left();
    return options;
}

// Takes no status or message, so passing either is refused as an unknown option.
unrestrict_options parse_unrestrict(flag_reader& flags) {
    unrestrict_options options;
    parse_store(flags, options.data_dir, options.database_url);
    options.email = flags.take_required("--email");
    flags.expect_nothing_left();
    return options;
}

seed_options parse_seed(flag_reader& flags) {
    seed_options options;
    parse_store(flags, options.data_dir, options.database_url);
    // The required check runs before the number is parsed, so a missing --players is called
    // required instead of out of range. The same order is used for --version in
    // parse_restore_save.
    options.players = parse_number("--players", flags.take_required("--players"), 1, 100'000'000);
    flags.expect_nothing_left();
    return options;
}

save_versions_options parse_save_versions(flag_reader& flags) {
    save_versions_options options;
    parse_store(flags, options.data_dir, options.database_url);
    options.email = flags.take_required("--email");
    flags.expect_nothing_left();
    return options;
}

restore_save_options parse_restore_save(flag_reader& flags) {
    restore_save_options options;
    parse_store(flags, options.data_dir, options.database_url);
    options.email = flags.take_required("--email");
    // Only the form of the number is checked here; whether the account has such a version is found
    // out when the command runs.
    options.version = parse_number("--version", flags.take_required("--version"), 1, INT64_MAX);
    flags.expect_nothing_left();
    return options;
}

}  // namespace

// Everything is parsed before any command starts, so a usage error leaves no work half done. A new
// command needs its struct in the variant and a branch here.
command parse_command_line(int argc, const char* const* argv) {
    std::string verb = argc > 1 ? argv[1] : "";
    bool has_verb = !verb.empty() && verb.rfind("--", 0) != 0;
    flag_reader flags(argc, argv, has_verb ? 2 : 1);
    // Asked before the verb is looked at, so "--help" works after any command word, even an
    // unknown one, and alongside missing or unknown options. Arguments that flag_reader cannot
    // split have already failed by then.
    if (flags.has("--help")) {
        return help_request{};
    }
    if (!has_verb) {
        return parse_run(flags);
    }
    if (verb == "restrict") {
        return parse_restrict(flags);
    }
    if (verb == "unrestrict") {
        return parse_unrestrict(flags);
    }
    if (verb == "seed-leaderboard") {
        return parse_seed(flags);
    }
    if (verb == "save-versions") {
        return parse_save_versions(flags);
    }
    if (verb == "restore-save") {
        return parse_restore_save(flags);
    }
    // Reached after the options have been split, so a malformed option is reported ahead of an
    // unknown command.
    throw usage_error("unknown command: " + verb);
}

// The text is a constant that lasts as long as the program, so callers must not free it.
const char* usage_text() {
    return USAGE;
}

}  // namespace glimmerfen::service
