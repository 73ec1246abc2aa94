#pragma once

#include <optional>

#include "rules/support/record_fields.h"

namespace glimmerfen {

// The dungeon as the cloud save record carries it: only the resources won there. Being inside,
// the floor, the traps and the fight clock start afresh at every start. nullopt when there are no
// resources to carry or read.
std::optional<Json> dungeon_to_cloud(const Json& dungeon);
std::optional<Json> dungeon_from_cloud(const Json& field);

}  // namespace glimmerfen
