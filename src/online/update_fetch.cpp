/*
 * Runs one blocking GET through libcurl and passes the body on to a sink piece by piece. When a
 * callback refuses to go on, it notes the reason in a Transfer on the caller's stack and returns a
 * value that makes curl stop. After curl_easy_perform, failure_text turns that note, or else
 * curl's own error, into the message of the HttpError. The in-memory fetch is the same call with a
 * sink that appends to a string.
 */
#include "online/update_fetch.h"

#include <curl/curl.h>

#include <memory>

#include "online/http_client.h"

namespace glimmerfen {

namespace {

// The pointers refer to the arguments of fetch_from_update_host, so a Transfer must not outlive
// that call.
struct Transfer {
    const FetchLimits* limits = nullptr;
    const FetchSink* sink = nullptr;
    const FetchProgress* progress = nullptr;
    std::uint64_t received = 0;
    bool too_large = false;
    bool sink_failed = false;
    bool cancelled = false;
};

// Taking fewer bytes than offered makes curl end the transfer with a write error, so each refusal
// sets its flag first. Reaching the cap exactly is allowed: with max_bytes 1024 and 1000 received,
// a piece of 24 passes, while one of 25 is refused before the sink sees it.
size_t take_body(char* data, size_t size, size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const size_t bytes = size * count;
    // A chunked body announces no size, so the cap is enforced here as well as by curl.
    if (transfer.limits->max_bytes && transfer.received + bytes > transfer.limits->max_bytes) {
        transfer.too_large = true;
        return 0;
    }
    transfer.received += bytes;
    if (!(*transfer.sink)(data, bytes)) {
        transfer.sink_failed = true;
        return 0;
    }
    return bytes;
}

int report_progress(void* context, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(context);
    // The callback is installed for every fetch, and calling an empty std::function would throw.
    if (!*transfer.progress) {
        return 0;
    }
    if (!(*transfer.progress)(static_cast<std::uint64_t>(done),
                              static_cast<std::uint64_t>(total))) {
        transfer.cancelled = true;
        return 1;
    }
    return 0;
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// The static's initialiser runs once, even when several threads make their first fetch together.
void ensure_curl_initialised() {
    static const bool initialised = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)initialised;
}

// The flags are looked at before curl's text, because for a refusal by a callback curl knows only
// that a write failed or the callback aborted.
std::string failure_text(const Transfer& transfer, CURLcode code, const char* error_text) {
    if (transfer.cancelled) {
        return "download cancelled";
    }
    if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED) {
        return "download larger than " + std::to_string(transfer.limits->max_bytes) + " bytes";
    }
    if (transfer.sink_failed) {
        return "could not write the download";
    }
    if (code == CURLE_OPERATION_TIMEDOUT && transfer.limits->total_timeout_ms == 0) {
        return "download stalled";
    }
    return *error_text ? error_text : curl_easy_strerror(code);
}

// Zero for total_timeout_ms turns curl's overall time-out off, and zero for max_bytes leaves the
// size unbounded. The size option lets curl refuse an announced length before the body arrives.
void apply_limits(CURL* handle, const FetchLimits& limits) {
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, limits.connect_timeout_ms);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, limits.total_timeout_ms);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, limits.stall_seconds);
    if (limits.max_bytes) {
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(limits.max_bytes));
    }
}

}  // namespace

long fetch_from_update_host(const std::string& url, const FetchLimits& limits,
                            const FetchSink& sink, const FetchProgress& progress) {
    ensure_curl_initialised();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        throw HttpError("could not create an HTTP handle");
    }
    CURL* handle = curl.get();
    Transfer transfer{&limits, &sink, &progress};
    // Starts empty so that failure_text can tell whether curl wrote a message here.
    char error_text[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // Time-outs by signal would disturb the toolkit's event loop.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, take_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    // Without this curl never calls the progress function, and a download could not be cancelled.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, report_progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    apply_limits(handle, limits);

    CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK) {
        throw HttpError(failure_text(transfer, code, error_text));
    }
    // An error status such as 404 also gets here, with its body already given to the sink, so
    // callers must check the status before using what they received.
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

SmallReply fetch_small_file(const std::string& url, const FetchLimits& limits) {
    SmallReply reply;
    reply.status = fetch_from_update_host(url, limits, [&reply](const char* data, size_t size) {
        reply.body.append(data, size);
        return true;
    });
    return reply;
}

}  // namespace glimmerfen
