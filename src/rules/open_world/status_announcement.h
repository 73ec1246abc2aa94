#pragma once

#include <optional>
#include <string>

namespace glimmerfen {

// The five-minute spoken summary of holdings, rate, pets, a running boost and the next
// affordable upgrade. nullopt while not due; the clock restarts whenever a text is produced,
// whether or not the caller speaks it.
std::optional<std::string> check_status_announcement();

}  // namespace glimmerfen
