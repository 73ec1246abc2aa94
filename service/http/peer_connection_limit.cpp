/*
 * Keeps a count of open connections per address key, guarded by one mutex. admit raises the count
 * and returns a ticket, whose destructor lowers it again through release, so the limit object must
 * outlive its tickets.
 */
#include "http/peer_connection_limit.h"

#include <cstring>

#include "platform/socket_io.h"

namespace glimmerfen::service {

peer_connection_limit::ticket::ticket(peer_connection_limit& owner, std::string key)
    : owner_(&owner), key_(std::move(key)) {}

peer_connection_limit::ticket::ticket(ticket&& other) noexcept
    : owner_(other.owner_), key_(std::move(other.key_)) {
    // Leaves the moved-from ticket with nothing to release. Otherwise the temporary in admit would
    // call release while the mutex is still held, and the place would be given back twice.
    other.owner_ = nullptr;
}

peer_connection_limit::ticket::~ticket() {
    if (owner_) {
        owner_->release(key_);
    }
}

std::optional<peer_connection_limit::ticket> peer_connection_limit::admit(const std::string& ip) {
    auto key = peer_key(ip);
    std::lock_guard<std::mutex> lock(mutex_);
    auto& open = open_[key];
    if (per_address_ > 0 && open >= per_address_) {
        return std::nullopt;
    }
    ++open;
    return ticket(*this, std::move(key));
}

void peer_connection_limit::release(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = open_.find(key);
    if (found != open_.end() && --found->second == 0) {
        // Dropping entries at zero keeps the map from growing with each address ever seen.
        open_.erase(found);
    }
}

std::string peer_key(const std::string& ip) {
    in6_addr v6{};
    if (::inet_pton(AF_INET6, ip.c_str(), &v6) != 1 || IN6_IS_ADDR_V4MAPPED(&v6)) {
        return ip;
    }
    std::memset(v6.s6_addr + 8, 0, 8);
    char text[INET6_ADDRSTRLEN] = "";
    ::inet_ntop(AF_INET6, &v6, text, sizeof text);
    return std::string(text) + "/64";
}

}  // namespace glimmerfen::service
