// A build without TLS (Windows) serves plain HTTP only; run_service refuses a certificate.
#include "http/connection_transport.h"

namespace glimmerfen::service {

std::unique_ptr<connection_transport> tls_transport(socket_t, SSL_CTX*, steady_time) {
    return nullptr;
}

}  // namespace glimmerfen::service
