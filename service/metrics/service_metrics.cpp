/*
 * Turns the counters into one text for a scrape. exposition makes a fresh prometheus_text, has the
 * helpers write one family after the other and takes the text out at the end. Nothing is stopped
 * meanwhile: values are loaded one by one while requests go on counting, so the figures may belong
 * to slightly different moments. Labels are passed as views, so the text behind each has to live
 * until its sample call returns.
 */
#include "metrics/service_metrics.h"

#include "metrics/prometheus_text.h"

namespace glimmerfen::service {

namespace {

// An outcome added to the enum needs an entry here and a larger logins_, which the enum's value
// indexes.
constexpr std::array<std::pair<login_outcome, const char*>, 4> LOGIN_OUTCOMES = {{
    {login_outcome::success, "success"},
    {login_outcome::wrong_password, "wrong_password"},
    {login_outcome::throttled, "throttled"},
    {login_outcome::unverified, "unverified"},
}};

// Labels are views: the texts they point at must outlive the sample, hence this table.
const std::array<std::string, duration_histogram::BOUNDS.size() + 1>& bucket_labels() {
    // Made on the first call and kept until the program ends; the language lets only one thread
    // make it while others wait. The labels run from 0.001 to 10, in the order of the buckets.
    static const auto labels = [] {
        std::array<std::string, duration_histogram::BOUNDS.size() + 1> made;
        for (std::size_t i = 0; i < duration_histogram::BOUNDS.size(); ++i) {
            made[i] = prometheus_number(duration_histogram::BOUNDS[i]);
        }
        made.back() = "+Inf";
        return made;
    }();
    return labels;
}

void write_requests(prometheus_text& text, const request_table& requests) {
    text.family("glimmerfen_http_requests_total", "counter",
                "Requests answered on the players' port, by method, route pattern and status.");
    requests.for_each([&](const request_table::row& row) {
        for (std::size_t i = 0; i < row.statuses.size(); ++i) {
            auto count = row.statuses[i].load(std::memory_order_relaxed);
            // Statuses not seen so far are left out, or each row would add 500 lines. Index 100
            // becomes the label 200.
            if (count > 0) {
                auto status = std::to_string(request_table::LOWEST_STATUS + static_cast<int>(i));
                text.sample("glimmerfen_http_requests_total",
                            {{"method", row.method}, {"route", row.route}, {"status", status}},
                            count);
            }
        }
    });
}

void write_durations(prometheus_text& text, const request_table& requests) {
    const char* name = "glimmerfen_http_request_duration_seconds";
    text.family(name, "histogram",
                "Time from a request's first byte until its answer is ready to go, by method "
                "and route pattern.");
    // A row is published a moment before its first request is counted, so it can show zeros here
    // while write_requests has no line for it.
    requests.for_each([&](const request_table::row& row) {
        // One snapshot serves all lines of the row, so the count equals the +Inf bucket even while
        // requests go on.
        auto taken = row.durations.read();
        const auto& bounds = bucket_labels();
        for (std::size_t i = 0; i < taken.at_most.size(); ++i) {
            text.sample("glimmerfen_http_request_duration_seconds_bucket",
                        {{"method", row.method}, {"route", row.route}, {"le", bounds[i]}},
                        taken.at_most[i]);
        }
        metric_labels labels{{"method", row.method}, {"route", row.route}};
        text.sample("glimmerfen_http_request_duration_seconds_sum", labels, taken.sum_seconds);
        text.sample("glimmerfen_http_request_duration_seconds_count", labels, taken.at_most.back());
    });
}

void write_counter(prometheus_text& text, const char* name, const char* help,
                   const counter& value) {
    text.family(name, "counter", help);
    text.sample(name, {}, value.value());
}

}  // namespace

std::string service_metrics::exposition() const {
    prometheus_text text;
    write_requests(text, requests);
    // This walks the table a second time, so a request counted in between is in the durations but
    // not in the totals above.
    write_durations(text, requests);
    write_counter(text, "glimmerfen_saves_total", "Saves stored.", saves);
    write_counter(text, "glimmerfen_save_bytes_total",
                  "Bytes of the request bodies of the saves stored.", save_bytes);
    text.family("glimmerfen_logins_total", "counter",
                "Logins by outcome; wrong_password includes unknown addresses.");
    // Each outcome in the table is written, even at 0, so its series exists before the first such
    // login.
    for (const auto& [outcome, label] : LOGIN_OUTCOMES) {
        text.sample("glimmerfen_logins_total", {{"outcome", label}}, logins(outcome));
    }
    write_counter(text, "glimmerfen_registrations_total",
                  "Registrations accepted (a verification code was mailed or is still valid).",
                  registrations);
    write_counter(text, "glimmerfen_gifts_sent_total", "Gifts sent.", gifts_sent);
    write_counter(text, "glimmerfen_gifts_accepted_total", "Gifts accepted.", gifts_accepted);
    text.family("glimmerfen_open_connections", "gauge", "Connections open on the players' port.");
    // A gauge may fall as well as rise, so this does not go through write_counter, which writes
    // the type counter.
    text.sample("glimmerfen_open_connections", {}, connections.open.value());
    write_counter(text, "glimmerfen_connections_refused_total",
                  "Connections closed at once because their client address held its share.",
                  connections.refused);
    write_counter(text, "glimmerfen_database_errors_total",
                  "Requests that failed because the database failed or could not be reached.",
                  database_errors);
    return text.take();
}

}  // namespace glimmerfen::service
