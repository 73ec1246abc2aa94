/*
 * Keeps the palace record in game_state and pays out what its guards produce. add_palace_guards
 * creates any missing part of the record before raising a count, and collect_palace_resources
 * visits each guard kind and pays for the time since its lastCollection. Counts and levels go
 * through read_guard_count and read_guard_level, which bound bad values, so other code should read
 * entries the same way.
 */
#include "rules/palace/palace.h"

#include <algorithm>
#include <string>
#include <vector>

#include "rules/palace/palace_catalogue.h"
#include "rules/seams/clock.h"
#include "rules/state/game_state.h"
#include "rules/support/whole_number.h"

namespace glimmerfen {

namespace {

constexpr double kMsPerHour = 3600000.0;

Json* find_guards() {
    Json* palace = find_map(game_state, "palace");
    return palace ? find_map(*palace, "guards") : nullptr;
}

// Paying out may insert a balance key into game_state, which moves the palace record: guards are
// therefore walked by name and looked up afresh each time.
std::vector<std::string> guard_names() {
    std::vector<std::string> names;
    if (const Json* guards = find_guards()) {
        for (const auto& [name, entry] : guards->items()) {
            names.push_back(name);
        }
    }
    return names;
}

Json* find_guard_entry(const std::string& name) {
    Json* guards = find_guards();
    if (!guards) {
        return nullptr;
    }
    auto it = guards->find(name);
    // An entry that is not a map is treated as absent, so collection skips it.
    return it != guards->end() && it->is_object() ? &*it : nullptr;
}

void pay_guard_production(const std::string& guard_class, std::int64_t produced) {
    if (get_guard_resource_type(guard_class) == "diamonds") {
        add_to_int("diamonds", produced);
    } else {
        // Any resource other than diamonds is paid as bubbles.
        add_bubbles(produced);
    }
}

// The clock moves on only by the time the paid units took to make, so the part of a unit still
// being made keeps accruing: one-second collections inside the palace pay what an hour away does.
void collect_from_guard(const std::string& guard_class, double now) {
    Json* entry = find_guard_entry(guard_class);
    if (!entry || read_guard_count(*entry) <= 0) {
        return;
    }
    auto last = entry->find("lastCollection");
    // The first visit only starts the clock and pays nothing, since there is no earlier time to
    // measure from.
    if (last == entry->end() || !last->is_number()) {
        (*entry)["lastCollection"] = now;
        return;
    }
    const double last_collection = last->get<double>();
    const double elapsed = now - last_collection;
    // If the clock was set back, nothing is paid and the stamp stays until time passes it again.
    if (elapsed <= 0) {
        return;
    }
    const double per_hour = calculate_guard_generation_rate(guard_class, read_guard_level(*entry));
    const double count = static_cast<double>(read_guard_count(*entry));
    // The level and count held now apply to the whole stretch. At 2 per hour and 3 guards, 25
    // minutes make 2.5 units, so 2 are paid.
    const std::int64_t produced = to_whole(per_hour * (elapsed / kMsPerHour) * count);
    // Leaves the stamp alone so short visits add up. It also keeps a zero rate out of the division
    // below.
    if (produced <= 0) {
        return;
    }
    // In the same example 2 units at 6 per hour took 20 minutes, so the remaining 5 minutes count
    // toward the next unit.
    const double took_ms = static_cast<double>(produced) / (per_hour * count) * kMsPerHour;
    // Rounding could put the result slightly past now; the cap prevents a stamp in the future.
    const double next_collection = std::min(now, last_collection + took_ms);
    pay_guard_production(guard_class, produced);
    // entry may no longer be valid after the payment, so the record is looked up again before it
    // is stamped.
    if (Json* paid = find_guard_entry(guard_class)) {
        (*paid)["lastCollection"] = next_collection;
    }
}

}  // namespace

void initialize_palace() {
    // A palace stored as something other than a map holds nothing the game can read.
    if (find_map(game_state, "palace")) {
        return;
    }
    game_state["palace"] = {{"in_palace", false},
                            {"guards", Json::object()},
                            {"quests", Json::object()},
                            {"resources", {{"essence", 0}}}};
}

void add_palace_guards(std::string_view guard_class, std::int64_t count) {
    initialize_palace();
    // Taken only after initialize_palace, which may insert the key. The references below likewise
    // follow the insertion of their own key.
    Json& palace = game_state["palace"];
    if (!find_map(palace, "guards")) {
        palace["guards"] = Json::object();
    }
    Json& guards = palace["guards"];
    const std::string name(guard_class);
    if (!find_map(guards, name)) {
        guards[name] = {{"count", 0}, {"level", 1}};
    }
    Json& entry = guards[name];
    // A stored negative count reads as 0 first, so adding 3 to -2 gives 3. Level and
    // lastCollection are kept.
    entry["count"] = saturating_add(read_guard_count(entry), count);
}

std::int64_t read_guard_count(const Json& entry) {
    return std::max<std::int64_t>(0, read_int(entry, "count", 0));
}

std::int64_t read_guard_level(const Json& entry) {
    return std::max<std::int64_t>(1, read_int(entry, "level", 1));
}

std::int64_t palace_guard_count() {
    std::int64_t total = 0;
    if (const Json* guards = find_guards()) {
        for (const auto& [name, entry] : guards->items()) {
            total = saturating_add(total, read_guard_count(entry));
        }
    }
    return total;
}

double calculate_guard_generation_rate(std::string_view guard_class, std::int64_t level) {
    // Linear in the level: level 3 makes three times what level 1 does.
    return guard_production(guard_class).per_hour * static_cast<double>(level);
}

std::string get_guard_resource_type(std::string_view guard_class) {
    return std::string(guard_production(guard_class).resource);
}

void collect_palace_resources() {
    if (!find_guards()) {
        return;
    }
    // One reading serves all guards, so they are paid up to the same moment.
    const double now = now_ms();
    for (const std::string& name : guard_names()) {
        collect_from_guard(name, now);
    }
}

}  // namespace glimmerfen
