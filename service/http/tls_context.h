#pragma once

#include <httplib.h>

// OpenSSL's server context where the build serves HTTPS. The Windows build serves plain HTTP
// only (it runs as the game's own service on loopback), so there the type is never made.
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
#include <openssl/ssl.h>
#else
typedef struct ssl_ctx_st SSL_CTX;
#endif
