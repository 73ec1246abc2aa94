#include "http_server.h"

#include <chrono>
#include <iostream>

#include "http_json.h"

namespace glimmerfen::service {

namespace {

// A save is the largest body a player sends; a late-game record is far below this.
constexpr std::size_t MAX_BODY_BYTES = 8 * 1024 * 1024;

// A game keeps its connection open between calls, and an open connection holds a worker until
// it idles out; the library's default of eight workers would let eight idle players stall the rest.
constexpr std::size_t WORKER_THREADS = 64;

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
        default:
            return "HTTP " + std::to_string(status);
    }
}

void answer_exception(httplib::Response& response, std::exception_ptr failure) {
    response = httplib::Response();
    try {
        std::rethrow_exception(failure);
    } catch (const http_error& refusal) {
        send_json(response, refusal.status(), refusal.body());
    } catch (const std::exception& error) {
        std::cerr << "glimmerfen-service: request failed: " << error.what() << std::endl;
        send_json(response, 500, json{{"success", false}, {"error", "Internal error"}});
    } catch (...) {
        std::cerr << "glimmerfen-service: request failed" << std::endl;
        send_json(response, 500, json{{"success", false}, {"error", "Internal error"}});
    }
}

// The library's default also sets SO_REUSEPORT, which lets a second service bind a port that
// is already serving and silently share its connections. SO_REUSEADDR alone still allows a
// quick restart while old connections linger.
void exclusive_port(socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

std::unique_ptr<httplib::Server> make_plain_or_tls(const std::optional<tls_files>& tls) {
    if (!tls) {
        return std::make_unique<httplib::Server>();
    }
    auto server =
        std::make_unique<httplib::SSLServer>(tls->certificate.c_str(), tls->private_key.c_str());
    if (!server->is_valid()) {
        throw std::runtime_error("cannot load the TLS certificate " + tls->certificate +
                                 " or its key " + tls->private_key);
    }
    return server;
}

}  // namespace

std::unique_ptr<httplib::Server> make_server(const std::optional<tls_files>& tls) {
    auto server = make_plain_or_tls(tls);
    server->set_socket_options(exclusive_port);
    // Headers and body leave in separate writes; without this each answer waits for the
    // client's delayed acknowledgement (tens of milliseconds).
    server->set_tcp_nodelay(true);
    server->new_task_queue = [] { return new httplib::ThreadPool(WORKER_THREADS); };
    return server;
}

void install_error_handling(httplib::Server& server) {
    server.set_payload_max_length(MAX_BODY_BYTES);
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr failure) {
            answer_exception(response, failure);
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
    if (port == 0) {
        int chosen = server.bind_to_any_port(address);
        if (chosen > 0) {
            return chosen;
        }
    } else if (server.bind_to_port(address, port)) {
        return port;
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
