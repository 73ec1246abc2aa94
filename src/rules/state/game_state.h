#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "rules/support/record_fields.h"

namespace glimmerfen {

// The whole game: one process-wide record that every rule reads and changes on the event thread.
// Ordered, because pets, weapons, guards and upgrades are walked in the order they were added.
extern Json game_state;

std::int64_t get_int(std::string_view key, std::int64_t fallback);
double get_number(std::string_view key, double fallback);
bool get_bool(std::string_view key, bool fallback);
std::string get_text(std::string_view key, const std::string& fallback = "");

// The bubble balance lives under `bubbles` and `bubble_count`; these keep the two equal.
std::int64_t get_bubble_balance();
void set_bubble_balance(std::int64_t balance);
void add_bubbles(std::int64_t amount);
// Adds to a whole-number key such as `diamonds` or `weekly_bubbles`, saturating.
void add_to_int(std::string_view key, std::int64_t amount);

// Lays the defaults into the record: absent keys get their default, and a default map fills the
// entries a stored map lacks (one level deep); stored values are never replaced, except records
// of the wrong shape (see replace_damaged_records).
void initialize_game_state();

// Gives a record the game writes into (pets, weapons, upgrades, library, dungeon, palace and their
// inner maps and lists) its default, or an empty one, when a save stored it in another shape.
// Run after every load; initialize_game_state runs it too.
void replace_damaged_records();

}  // namespace glimmerfen
