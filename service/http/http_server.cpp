#include "http/http_server.h"

#include <chrono>
#include <iostream>

#include "http/connection_loop.h"
#include "http/elastic_task_queue.h"
#include "http/guarded_server.h"
#include "http/http_json.h"
#include "http/request_screening.h"
#include "platform/socket_io.h"

namespace glimmerfen::service {

namespace {

// A save is the largest body a player sends; a late-game record is far below this.
constexpr std::size_t MAX_BODY_BYTES = 8 * 1024 * 1024;

// The game's headers are a few hundred bytes; a million of them would otherwise all be kept.
constexpr std::size_t MAX_HEADER_BYTES = 32 * 1024;

// Each open connection holds a worker. A few are kept ready; more start whenever none is free,
// so slow or idle clients elsewhere cannot make a player's call wait behind them.
constexpr std::size_t KEPT_WORKERS = 8;
constexpr std::size_t MOST_WORKERS = 1024;
constexpr std::chrono::seconds WORKER_LINGER{60};

// Lets a burst of new connections wait in the kernel instead of being dropped and retried
// seconds later.
constexpr int LISTEN_BACKLOG = 1024;

// A client that keeps its connection (a proxy in front of the service, a load tool) asks many
// times on it. The library's own limit (five requests) made every fifth request pay for a new
// connection: its handshake, its accept and the hand-over to a worker, about a tenth of the
// service's time under load. Idle connections still end after the keep-alive time, so this holds
// no worker longer while a client is quiet.
constexpr std::size_t REQUESTS_PER_CONNECTION = 1000;

connection_rules rules() {
    connection_rules chosen;
    chosen.limits.header_time = std::chrono::seconds(5);
    chosen.limits.header_bytes = MAX_HEADER_BYTES;
    chosen.limits.body_time = std::chrono::seconds(30);
    chosen.limits.body_bytes = MAX_BODY_BYTES;
    chosen.limits.read_pause = std::chrono::seconds(CPPHTTPLIB_READ_TIMEOUT_SECOND);
    chosen.limits.write_pause = std::chrono::seconds(CPPHTTPLIB_WRITE_TIMEOUT_SECOND);
    // As the library announces in its Keep-Alive header.
    chosen.idle_wait = std::chrono::seconds(CPPHTTPLIB_KEEPALIVE_TIMEOUT_SECOND);
    chosen.requests_per_connection = REQUESTS_PER_CONNECTION;
    return chosen;
}

std::string status_text(int status) {
    switch (status) {
        case 404:
            return "Not found";
        case 405:
            return "Method not allowed";
        case 413:
            return "Request too large";
        case 400:
            return "Bad request";
        case 414:
            return "Request target too long";
        default:
            return "HTTP " + std::to_string(status);
    }
}

void answer_exception(httplib::Response& response, std::exception_ptr failure,
                      const failure_hook& on_failure) {
    response = httplib::Response();
    try {
        std::rethrow_exception(failure);
    } catch (const http_error& refusal) {
        send_json(response, refusal.status(), refusal.body());
    } catch (const std::exception& error) {
        if (on_failure) {
            on_failure(error);
        }
        std::cerr << "glimmerfen-service: request failed: " << error.what() << std::endl;
        send_json(response, 500, json{{"success", false}, {"error", "Internal error"}});
    } catch (...) {
        std::cerr << "glimmerfen-service: request failed" << std::endl;
        send_json(response, 500, json{{"success", false}, {"error", "Internal error"}});
    }
}

std::unique_ptr<httplib::Server> make_plain_or_tls(const std::optional<tls_files>& tls,
                                                   std::size_t connections_per_address,
                                                   connection_counters* counted) {
    if (!tls) {
        return std::make_unique<guarded_server<httplib::Server>>(rules(), connections_per_address,
                                                                 counted);
    }
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
    throw std::runtime_error(
        "this build of the service serves plain HTTP only: put a TLS proxy "
        "in front of it, or leave out --tls-cert and --tls-key");
#else
    auto server = std::make_unique<guarded_server<httplib::SSLServer>>(
        rules(), connections_per_address, counted, tls->certificate.c_str(),
        tls->private_key.c_str());
    if (!server->is_valid()) {
        throw std::runtime_error("cannot load the TLS certificate " + tls->certificate +
                                 " or its key " + tls->private_key);
    }
    return server;
#endif
}

// Answers a request whose body cannot be read safely before any of it is read, and ends the
// connection after the answer, since the unread body is still on it.
bool refuse_unreadable_body(const httplib::Request& request, httplib::Response& response) {
    auto refused = screen_request(request, MAX_BODY_BYTES);
    if (!refused) {
        return false;
    }
    send_json(response, refused->status, json{{"success", false}, {"error", refused->error}});
    response.set_header("Connection", "close");
    close_connection_after_answer();
    return true;
}

}  // namespace

std::unique_ptr<httplib::Server> make_server(const std::optional<tls_files>& tls,
                                             std::size_t connections_per_address,
                                             connection_counters* counted) {
    auto server = make_plain_or_tls(tls, connections_per_address, counted);
    server->set_socket_options(claim_port_exclusively);
    // Headers and body leave in separate writes; without this each answer waits for the
    // client's delayed acknowledgement (tens of milliseconds).
    server->set_tcp_nodelay(true);
    // Announced in the Keep-Alive header of every answer, so clients know the connection's end.
    server->set_keep_alive_max_count(REQUESTS_PER_CONNECTION);
    server->new_task_queue = [] {
        return new elastic_task_queue(KEPT_WORKERS, MOST_WORKERS, WORKER_LINGER);
    };
    return server;
}

void install_error_handling(httplib::Server& server, failure_hook on_failure) {
    server.set_payload_max_length(MAX_BODY_BYTES);
    // The library reads the body only after this handler, and inflates compressed bodies.
    server.set_pre_routing_handler(
        [](const httplib::Request& request, httplib::Response& response) {
            return refuse_unreadable_body(request, response)
                       ? httplib::Server::HandlerResponse::Handled
                       : httplib::Server::HandlerResponse::Unhandled;
        });
    // A client that asks first is told before it sends the body.
    server.set_expect_100_continue_handler(
        [](const httplib::Request& request, httplib::Response& response) {
            return refuse_unreadable_body(request, response) ? response.status : 100;
        });
    server.set_exception_handler([on_failure = std::move(on_failure)](const httplib::Request&,
                                                                      httplib::Response& response,
                                                                      std::exception_ptr failure) {
        answer_exception(response, failure, on_failure);
    });
    server.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& response) {
            if (!response.body.empty()) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            send_json(response, response.status,
                      json{{"success", false}, {"error", status_text(response.status)}});
            return httplib::Server::HandlerResponse::Handled;
        }));
}

int bind_server(httplib::Server& server, const std::string& address, int port) {
    int bound = 0;
    if (port == 0) {
        bound = server.bind_to_any_port(address);
    } else if (server.bind_to_port(address, port)) {
        bound = port;
    }
    if (bound > 0) {
        if (auto* guarded = dynamic_cast<adjustable_backlog*>(&server)) {
            guarded->widen_listen_backlog(LISTEN_BACKLOG);
        }
        return bound;
    }
    throw std::runtime_error("cannot listen on " + address + " port " + std::to_string(port));
}

server_thread::server_thread(httplib::Server& server)
    : server_(server), thread_([this] {
          server_.listen_after_bind();
          ended_ = true;
      }) {}

server_thread::~server_thread() {
    stop();
}

bool server_thread::wait_until_running() {
    while (!server_.is_running()) {
        if (ended_) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void server_thread::stop() {
    if (thread_.joinable()) {
        server_.stop();
        thread_.join();
    }
}

}  // namespace glimmerfen::service
