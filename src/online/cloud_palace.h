#pragma once

#include <optional>

#include "rules/support/record_fields.h"

namespace glimmerfen {

// The palace as the cloud save record carries it: only what the player paid for or earned, the
// guards (count and level per kind) and the resources. Being inside, the palace's clocks and each
// guard's last collection start afresh at every start, so a guard read back is paid from its first
// collection on. nullopt when there is nothing of that to carry or read.
std::optional<Json> palace_to_cloud(const Json& palace);
std::optional<Json> palace_from_cloud(const Json& field);

}  // namespace glimmerfen
