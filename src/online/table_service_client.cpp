/*
 * Sends one item to a DynamoDB table as a signed HTTP POST through libcurl. put_table_item builds
 * the JSON payload, sets up a fresh handle for each call, performs the request and throws
 * TableServiceError unless the answer is HTTP 200. Error texts built from a transport failure or
 * from the service's answer pass through without_credentials before they are thrown. The handle
 * and the header list are owned by smart pointers, so a throw on the way releases them.
 */
#include "online/table_service_client.h"

#include <curl/curl.h>

#include <memory>
#include <string>

namespace glimmerfen {

namespace {

constexpr long TIMEOUT_MS = 10'000;
constexpr std::size_t LONGEST_QUOTED_MESSAGE = 200;
constexpr const char* PUT_ITEM_TARGET = "X-Amz-Target: DynamoDB_20120810.PutItem";
constexpr const char* CONTENT_TYPE = "Content-Type: application/x-amz-json-1.0";

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// libcurl may deliver the body in several pieces, none of them null-terminated, hence the append
// with a length. Returning any other count would make it abort the transfer.
size_t collect_body(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

void ensure_curl_initialised() {
    // A function-local static is initialised once even when several threads arrive together, so
    // the global set-up runs a single time.
    static const bool initialised = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)initialised;
}

std::unique_ptr<curl_slist, HeaderListDeleter> request_headers() {
    std::unique_ptr<curl_slist, HeaderListDeleter> list(curl_slist_append(nullptr, CONTENT_TYPE));
    if (!list) {
        throw TableServiceError("out of memory building request headers");
    }
    // On failure curl_slist_append returns null and leaves the existing list alone, so list still
    // owns and frees it. On success it returns the same head that list holds, so grown need not be
    // kept.
    curl_slist* grown = curl_slist_append(list.get(), PUT_ITEM_TARGET);
    if (!grown) {
        throw TableServiceError("out of memory building request headers");
    }
    return list;
}

// The service names a refusal by its `__type` ("com.amazonaws...#ResourceNotFoundException")
// and explains it in `message` (or `Message`); anything else is quoted briefly.
std::string refusal_text(long status, const std::string& body) {
    std::string kind;
    std::string message;
    // Parsing without exceptions yields a discarded value for a body that is not JSON; that is no
    // object, so the raw body is quoted.
    auto answer = Json::parse(body, nullptr, false);
    if (answer.is_object()) {
        kind = read_text(answer, "__type", "");
        // Keeps what follows the '#', so "a.b#ResourceNotFoundException" becomes
        // "ResourceNotFoundException"; a type without '#' stays whole.
        kind = kind.substr(kind.find('#') == std::string::npos ? 0 : kind.find('#') + 1);
        message = read_text(answer, "message", read_text(answer, "Message", ""));
    } else {
        message = body;
    }
    if (message.size() > LONGEST_QUOTED_MESSAGE) {
        message = message.substr(0, LONGEST_QUOTED_MESSAGE) + "...";
    }
    std::string text = "the table service answered HTTP " + std::to_string(status);
    if (!kind.empty()) {
        text += " " + kind;
    }
    return message.empty() ? text : text + ": " + message;
}

}  // namespace

void put_table_item(const TableSyncSettings& settings, const Json& item) {
    const std::string payload = Json{{"TableName", settings.table}, {"Item", item}}.dump();
    const std::string url = settings.endpoint + "/";
    // libcurl reads this as two provider names, region and service, e.g.
    // "aws:amz:us-east-1:dynamodb".
    const std::string signing = "aws:amz:" + settings.region + ":dynamodb";

    ensure_curl_initialised();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        throw TableServiceError("libcurl could not start");
    }
    CURL* handle = curl.get();
    auto headers = request_headers();
    std::string body;
    char error_text[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
    // libcurl keeps this pointer and makes no copy, so payload has to outlive curl_easy_perform.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, payload.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_AWS_SIGV4, signing.c_str());
    // With CURLOPT_AWS_SIGV4 set, the user name and password serve as the key pair for the
    // signature.
    curl_easy_setopt(handle, CURLOPT_USERNAME, settings.access_key_id.c_str());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, settings.secret_access_key.c_str());
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, TIMEOUT_MS);
    // Time-outs by signal would disturb the toolkit's event loop.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);

    CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK) {
        // The buffer stays empty when libcurl has no detail to add; the general text for the code
        // stands in then.
        std::string reason = error_text[0] ? error_text : curl_easy_strerror(result);
        throw TableServiceError(
            without_credentials("the table service could not be reached: " + reason, settings));
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // curl_easy_perform also reports success for answers such as HTTP 400, so the status needs its
    // own test.
    if (status != 200) {
        throw TableServiceError(without_credentials(refusal_text(status, body), settings));
    }
}

}  // namespace glimmerfen
