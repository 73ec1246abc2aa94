#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <httplib.h>

#include "metrics/counter.h"

namespace glimmerfen::service {

struct tls_files {
    std::string certificate;
    std::string private_key;
};

// Plain HTTP, or HTTPS when certificate files are given; throws when they cannot be loaded.
// Every request has a few seconds for its headers and a bounded size; one client address may
// hold at most `connections_per_address` connections at once (0: no limit). Open and refused
// connections are counted in `counted` when one is given.
std::unique_ptr<httplib::Server> make_server(const std::optional<tls_files>& tls,
                                             std::size_t connections_per_address,
                                             connection_counters* counted = nullptr);

// Told of each failure inside a handler that is not a refusal (http_error), before the request
// is answered with 500.
using failure_hook = std::function<void(const std::exception&)>;

// Body size limit, refusal of bodies that are compressed or have no length, JSON answers for
// refusals, unknown paths and failures inside a handler: no input makes the service stop
// answering.
void install_error_handling(httplib::Server& server, failure_hook on_failure = {});

// Binds to the address; port 0 takes any free port. Answers the bound port or throws.
int bind_server(httplib::Server& server, const std::string& address, int port);

// Accepts connections on a thread of its own until stopped.
class server_thread {
  public:
    explicit server_thread(httplib::Server& server);
    ~server_thread();
    server_thread(const server_thread&) = delete;
    server_thread& operator=(const server_thread&) = delete;

    // Waits until the server accepts connections; false when it ended instead.
    bool wait_until_running();
    bool ended() const { return ended_; }
    void stop();

  private:
    httplib::Server& server_;
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

}  // namespace glimmerfen::service
