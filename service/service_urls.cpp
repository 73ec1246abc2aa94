/*
 * Checks and takes apart the PostgreSQL and Redis addresses given as options, and builds forms of
 * them to print. Each address first loses its scheme, then `split_authority` cuts the remainder
 * into user part, hosts and tail, and the public functions judge those pieces. The helpers pass
 * views into the caller's string, so that string must outlive them. A refused address ends in
 * `usage_error`.
 */
#include "service_urls.h"

#include <charconv>
#include <string_view>

#include "options.h"

namespace glimmerfen::service {

namespace {

constexpr std::string_view POSTGRES_SCHEMES[] = {"postgresql://", "postgres://"};
constexpr std::string_view REDIS_SCHEME = "redis://";

// The match is case-sensitive. A text shorter than the scheme simply compares unequal, as `substr`
// clamps its length.
std::optional<std::string_view> after_scheme(std::string_view url, std::string_view scheme) {
    if (url.substr(0, scheme.size()) != scheme) {
        return std::nullopt;
    }
    return url.substr(scheme.size());
}

std::optional<std::string_view> after_postgres_scheme(std::string_view url) {
    for (auto scheme : POSTGRES_SCHEMES) {
        if (auto rest = after_scheme(url, scheme)) {
            return rest;
        }
    }
    return std::nullopt;
}

// "user:pass@host" or "user@host" up to the first '/' or '?'; the user part is empty without '@'.
struct authority_parts {
    std::string_view user_info;
    std::string_view hosts;
    std::string_view rest;
};

// For example, "ann@db:5432/game?a=1" gives user part "ann", hosts "db:5432" and rest "/game?a=1".
// The rest keeps its leading '/' or '?', which callers use to tell a path from parameters.
authority_parts split_authority(std::string_view text) {
    auto end = text.find_first_of("/?");
    auto authority = text.substr(0, end);
    authority_parts parts;
    parts.rest = end == std::string_view::npos ? std::string_view{} : text.substr(end);
    // The last '@' divides, so a user part that itself contains '@' does not spill into the hosts.
    auto at = authority.rfind('@');
    if (at == std::string_view::npos) {
        parts.hosts = authority;
    } else {
        parts.user_info = authority.substr(0, at);
        parts.hosts = authority.substr(at + 1);
    }
    return parts;
}

// Answers -1 for a character that is no hex digit, which no real digit can yield.
int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Parameter names may be percent-encoded; "pass%77ord" must be caught as well.
std::string percent_decoded(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two characters after the '%'; a cut-off or malformed one is copied as it
        // stands. In "%77" both digits are 7, so 7 * 16 + 7 = 119, the letter 'w'.
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = hex_value(text[i + 1]);
            int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

bool query_names_password(std::string_view rest) {
    auto question = rest.find('?');
    if (question == std::string_view::npos) {
        return false;
    }
    auto query = rest.substr(question + 1);
    while (!query.empty()) {
        auto amp = query.find('&');
        auto pair = query.substr(0, amp);
        // The pair is cut at '=' before decoding, so an encoded '=' stays part of the name. A pair
        // without '=' is all name.
        auto name = percent_decoded(pair.substr(0, pair.find('=')));
        if (name == "password") {
            return true;
        }
        // Without a further '&' the query becomes empty, which ends the loop.
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    }
    return false;
}

const char* const PASSWORD_REFUSAL =
    " must not carry a password: give it in the environment (PGPASSWORD) or in a password "
    "file (~/.pgpass or PGPASSFILE)";

// `from_chars` stops at the first character that is no digit, so "6379x" is caught by comparing
// `end` with the text's end; a number too large for an int sets `error`. The bounds are inclusive.
int parse_bounded(std::string_view text, int low, int high, const char* what) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
        value > high) {
        throw usage_error(std::string("--leaderboard: ") + what + " must be a whole number from " +
                          std::to_string(low) + " to " + std::to_string(high));
    }
    return value;
}

}  // namespace

void check_database_url(const std::string& url) {
    auto rest = after_postgres_scheme(url);
    if (!rest) {
        throw usage_error("--database must be a postgresql://host:port/dbname address");
    }
    auto parts = split_authority(*rest);
    // A ':' in the user part counts as a password even with nothing after it. A user name alone is
    // accepted.
    if (parts.user_info.find(':') != std::string_view::npos || query_names_password(parts.rest)) {
        throw usage_error(std::string("--database") + PASSWORD_REFUSAL);
    }
}

std::string printable_database_url(const std::string& url) {
    auto rest = after_postgres_scheme(url);
    if (!rest) {
        return "(not a postgresql:// address)";
    }
    auto parts = split_authority(*rest);
    auto path = parts.rest.substr(0, parts.rest.find('?'));
    return "postgresql://" + std::string(parts.hosts) + std::string(path);
}

redis_endpoint parse_redis_url(const std::string& url) {
    auto rest = after_scheme(url, REDIS_SCHEME);
    if (!rest) {
        throw usage_error("--leaderboard must be a redis://host:port address");
    }
    auto parts = split_authority(*rest);
    if (!parts.user_info.empty() || url.find('@') != std::string::npos) {
        throw usage_error("--leaderboard must not carry a user or password");
    }
    redis_endpoint endpoint;
    auto hosts = parts.hosts;
    auto colon = hosts.rfind(':');
    // An IPv6 address contains colons itself, so its brackets mark where it ends: "[::1]:6380"
    // gives host "::1" and port 6380. The brackets are not kept in `host`.
    if (!hosts.empty() && hosts.front() == '[') {
        auto close = hosts.find(']');
        if (close == std::string_view::npos) {
            throw usage_error("--leaderboard has an unclosed [ in its host");
        }
        endpoint.host = std::string(hosts.substr(1, close - 1));
        auto after = hosts.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                throw usage_error("--leaderboard has text after its host");
            }
            endpoint.port = parse_bounded(after.substr(1), 1, 65535, "the port");
        }
    } else {
        endpoint.host = std::string(hosts.substr(0, colon));
        // Without a colon the port keeps its default; a colon with nothing after it is refused,
        // since `parse_bounded` takes no empty text.
        if (colon != std::string_view::npos) {
            endpoint.port = parse_bounded(hosts.substr(colon + 1), 1, 65535, "the port");
        }
    }
    if (endpoint.host.empty()) {
        throw usage_error("--leaderboard needs a host: redis://host:port");
    }
    if (!parts.rest.empty()) {
        if (parts.rest.front() != '/') {
            throw usage_error("--leaderboard takes no parameters");
        }
        auto db = parts.rest.substr(1);
        // A lone '/' keeps database 0, while "/3" selects database 3.
        if (!db.empty()) {
            endpoint.db = parse_bounded(db, 0, 1'000'000, "the database number");
        }
    }
    return endpoint;
}

std::string printable_redis_url(const redis_endpoint& endpoint) {
    auto host =
        endpoint.host.find(':') != std::string::npos ? "[" + endpoint.host + "]" : endpoint.host;
    return "redis://" + host + ":" + std::to_string(endpoint.port) + "/" +
           std::to_string(endpoint.db);
}

}  // namespace glimmerfen::service
