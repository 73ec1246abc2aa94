#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace glimmerfen::service {

// Counts the open connections of each client address, so that one address cannot hold every
// worker of the service. An IPv6 client is counted by its /64 network, since one host usually
// owns a whole /64 and could otherwise pick a fresh address for every connection.
class peer_connection_limit {
  public:
    // 0: no limit.
    explicit peer_connection_limit(std::size_t per_address) : per_address_(per_address) {}
    peer_connection_limit(const peer_connection_limit&) = delete;
    peer_connection_limit& operator=(const peer_connection_limit&) = delete;

    // Holds one connection's place until it is destroyed.
    class ticket {
      public:
        ticket(peer_connection_limit& owner, std::string key);
        ~ticket();
        ticket(ticket&& other) noexcept;
        ticket(const ticket&) = delete;
        ticket& operator=(const ticket&) = delete;
        ticket& operator=(ticket&&) = delete;

      private:
        peer_connection_limit* owner_;
        std::string key_;
    };

    // Nothing when the address already holds its share of connections.
    std::optional<ticket> admit(const std::string& ip);

  private:
    void release(const std::string& key);

    std::size_t per_address_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::size_t> open_;
};

// The key an address is counted under: IPv4 (also mapped into IPv6) as it is, IPv6 by its /64.
std::string peer_key(const std::string& ip);

}  // namespace glimmerfen::service
