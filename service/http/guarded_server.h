#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include <httplib.h>

#include "http/connection_loop.h"
#include "http/peer_connection_limit.h"

namespace glimmerfen::service {

class adjustable_backlog {
  public:
    virtual ~adjustable_backlog() = default;
    // Once bound: the compiled library listens with a backlog of 5, so a burst of new
    // connections would wait seconds in SYN retries.
    virtual void widen_listen_backlog(int backlog) = 0;
};

// httplib::Server or httplib::SSLServer with each connection served by serve_connection
// instead of the library's own loop, which waits without end for slow clients.
template <class Base>
class guarded_server final : public Base, public adjustable_backlog {
  public:
    template <class... Args>
    guarded_server(const connection_rules& rules, std::size_t connections_per_address,
                   connection_counters* counted, Args&&... base_args)
        : Base(std::forward<Args>(base_args)...),
          rules_(rules),
          peers_(connections_per_address),
          counted_(counted) {}

    void widen_listen_backlog(int backlog) override { ::listen(this->svr_sock_, backlog); }

  private:
    // A private virtual of the library's Server; overriding it is allowed, calling the base not.
    bool process_and_close_socket(socket_t sock) override {
        connection_context context{
            rules_,
            peers_,
            [this](httplib::Stream& stream, bool close_connection, bool& connection_closed,
                   const std::function<void(httplib::Request&)>& setup_request) {
                return this->process_request(stream, close_connection, connection_closed,
                                             setup_request);
            },
            [this] { return this->svr_sock_ == INVALID_SOCKET; },
            tls_context(),
            counted_,
        };
        serve_connection(sock, context);
        return true;
    }

    SSL_CTX* tls_context() const {
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
        if constexpr (std::is_base_of_v<httplib::SSLServer, Base>) {
            return this->ssl_context();
        }
#endif
        return nullptr;
    }

    connection_rules rules_;
    peer_connection_limit peers_;
    connection_counters* counted_;
};

}  // namespace glimmerfen::service
