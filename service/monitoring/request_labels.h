#pragma once

#include <string>

#include <httplib.h>

namespace glimmerfen::service {

// What metrics and the access log may say about a request, which never includes the player's
// input: the path's query string carries addresses, and any text could arrive as a path.

// The pattern of the route that answered: the path with each part a route's pattern captures
// (its parenthesised groups) written as {1}, {2} …, so routes must capture whatever varies.
// "unmatched" when no route took the request (an unknown path, or one refused before routing).
std::string route_label(const httplib::Request& request);

// The method when it is one of HTTP's own, else "other".
std::string method_label(const std::string& method);

}  // namespace glimmerfen::service
