#pragma once

#include <cstdint>
#include <string>

namespace glimmerfen {

// "Your 2 pets are providing a 1.9x boost. ", or empty without pets.
std::string pet_boost_sentence();

// The next affordable bubble-shop upgrade among the first three, or empty; used only while the
// `upgrades` map has entries.
std::string affordable_upgrade_hint(std::int64_t balance);

// True when `upgrades` holds at least one entry.
bool has_upgrades();

}  // namespace glimmerfen
