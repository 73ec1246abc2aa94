/*
 * Performs one blocking HTTP exchange per call through a fresh libcurl handle, and percent-encodes
 * text for query values. A request passes from the method check through handle, headers and body
 * to the transfer, and comes back as a status with the collected body. Calls share nothing but
 * libcurl's one-time global set-up. A failure at any step before a reply exists becomes HttpError,
 * while an HTTP error status is returned as an ordinary reply.
 */
#include "online/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace glimmerfen {

namespace {

constexpr long CONNECT_TIMEOUT_CAP_MS = 10'000;

void ensure_curl_initialised() {
    // The initialiser of a local static runs once, on the first call, and other threads arriving
    // meanwhile wait for it.
    static const bool initialised = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)initialised;
}

size_t collect_body(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    // libcurl takes any count other than the one it passed in as a write error and aborts the
    // transfer.
    return size * count;
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

curl_slist* append_header(curl_slist* list, const std::string& header) {
    curl_slist* grown = curl_slist_append(list, header.c_str());
    if (!grown) {
        // A failed append leaves the old list allocated, and the caller still holds it only as a
        // raw pointer, so it is freed here before the throw.
        curl_slist_free_all(list);
        throw HttpError("out of memory building request headers");
    }
    return grown;
}

std::unique_ptr<curl_slist, HeaderListDeleter> build_headers(const HttpRequest& request) {
    curl_slist* list = nullptr;
    list = append_header(list, "Content-Type: application/json");
    list = append_header(list, "Accept: application/json");
    if (!request.bearer_token.empty()) {
        list = append_header(list, "Authorization: Bearer " + request.bearer_token);
    }
    return std::unique_ptr<curl_slist, HeaderListDeleter>(list);
}

}  // namespace

HttpReply send_http_request(const HttpRequest& request) {
    if (request.method != "GET" && request.method != "POST") {
        throw HttpError("unsupported method " + request.method);
    }
    ensure_curl_initialised();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        throw HttpError("could not create an HTTP handle");
    }
    CURL* handle = curl.get();
    HttpReply reply;
    char error_text[CURL_ERROR_SIZE] = {};
    // libcurl keeps only a pointer to this list, so it must live until curl_easy_perform returns.
    auto headers = build_headers(request);

    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, request.timeout_ms);
    // The shorter of the two limits wins: a 5,000 ms request gets 5,000 ms to connect, a 30,000 ms
    // one gets 10,000.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                     std::min(request.timeout_ms, CONNECT_TIMEOUT_CAP_MS));
    // Time-outs by signal would disturb the toolkit's event loop.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply.body);
    if (request.method == "POST") {
        const std::string& body = request.body ? *request.body : std::string("{}");
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        // The size has to be set before this call, which copies that many bytes at once; the copy
        // is needed because `body` may be a temporary that ends with this block.
        curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, body.c_str());
    } else {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    }

    CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK) {
        // The buffer starts zeroed, so an empty first byte means libcurl left no detail and its
        // general text for the code is used.
        throw HttpError(error_text[0] ? error_text : curl_easy_strerror(result));
    }
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

std::string percent_encode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string encoded;
    // Bytes are taken as unsigned so that c >> 4 stays within 0 to 15: the UTF-8 bytes C3 A9
    // become "%C3%A9".
    for (unsigned char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += HEX[c >> 4];
            encoded += HEX[c & 0x0F];
        }
    }
    return encoded;
}

}  // namespace glimmerfen
