#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "rules/support/record_fields.h"

namespace glimmerfen {

// Seconds a new spell takes at a library level: learn_time x 0.9^(level - 1), not rounded.
double spell_learning_duration(double learn_time, std::int64_t library_level);

// Seconds an upgrade from upgrade level u to u + 1 takes: learn_time x 2^u x 0.9^(level - 1).
double spell_upgrade_duration(double learn_time, std::int64_t upgrade_level,
                              std::int64_t library_level);

// Starts the next training while a spellcaster is in the library: the next available spell in
// catalogue order, else an upgrade. While a training runs it checks that one instead. The start
// or completion text, or nullopt when nothing started or finished.
std::optional<std::string> auto_learn_spells();

// Draws one trainer of the class and starts the lowest-level learned spell they teach:
// "Upgrading {spell} to level {n}", or nullopt when that trainer teaches none of them.
std::optional<std::string> start_spell_upgrade();

// Finishes the training once its end time has come, speaks it, saves to the cloud and, while
// the player is in the library, starts the next one: "Learned {spell}!" or
// "Upgraded {spell} to level {n}!". Nullopt while a training runs or none does.
std::optional<std::string> check_spell_learning();

// Drops the running training, which is then lost, and says so.
void cancel_spell_learning();

// A copy of the spell in training; nullopt when none runs.
std::optional<Json> spell_in_training();

// Seconds until the running training ends (0 once it is due); nullopt when none runs.
std::optional<double> training_seconds_left();

}  // namespace glimmerfen
