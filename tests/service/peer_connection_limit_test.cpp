/*
 * Checks that a connection limit counts live tickets per address, with zero meaning no limit, and
 * that peer_key maps IPv6 hosts to a shared /64 key while IPv4 and IPv4-mapped addresses keep
 * their own text.
 */
#include <gtest/gtest.h>

#include "http/peer_connection_limit.h"

namespace glimmerfen::service {
namespace {

TEST(PeerConnectionLimitTest, AnAddressGetsItsPlaceBackWhenAConnectionEnds) {
    peer_connection_limit limit(2);
    auto first = limit.admit("198.51.100.7");
    auto second = limit.admit("198.51.100.7");
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(limit.admit("198.51.100.7")) << "the third from one address";
    EXPECT_TRUE(limit.admit("198.51.100.8")) << "another address";
    // Destroying the ticket is what gives the place back: the count for this address falls from 2
    // to 1.
    first.reset();
    EXPECT_TRUE(limit.admit("198.51.100.7")) << "after one closed";

    peer_connection_limit unlimited(0);
    std::vector<peer_connection_limit::ticket> held;
    for (int i = 0; i < 1000; ++i) {
        auto ticket = unlimited.admit("198.51.100.7");
        ASSERT_TRUE(ticket);
        // Keeping each ticket alive makes all 1000 connections simultaneous; dropped tickets would
        // free their places and prove nothing.
        held.push_back(std::move(*ticket));
    }
}

TEST(PeerConnectionLimitTest, AnIpv6HostCountsByItsNetwork) {
    struct row {
        const char* ip;
        const char* key;
    };
    for (const auto& [ip, key] : std::vector<row>{
             {"203.0.113.9", "203.0.113.9"},
             {"::ffff:203.0.113.9", "::ffff:203.0.113.9"},
             {"2001:db8:1:2:aaaa::1", "2001:db8:1:2::/64"},
             {"2001:db8:1:2:bbbb:cccc:dddd:eeee", "2001:db8:1:2::/64"},
             {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
             {"::1", "::/64"},
         }) {
        EXPECT_EQ(peer_key(ip), key) << ip;
    }
}

}  // namespace
}  // namespace glimmerfen::service
