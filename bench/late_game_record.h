/*
 * Builds one fixed JSON record from loops and literals, with no clock or random input, so each
 * call dumps to the same text, its keys in insertion order. Callers get their own copy and may
 * overwrite fields, as the save-versions run does with bubbleCount and username.
 */
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace glimmerfen::bench {

// A late-game record: many upgrades, pets, weapons and a full library.
inline nlohmann::ordered_json late_game_record() {
    using json = nlohmann::ordered_json;
    json upgrades = json::object();
    for (int i = 0; i < 30; ++i) {
        // The cost is text, the level a number: i = 29 gives level 69 and cost "29115".
        upgrades["upgrade_" + std::to_string(i)] = {{"level", 40 + i},
                                                    {"cost", std::to_string(1000 * i + 115)}};
    }
    json pets = json::object();
    for (int i = 0; i < 12; ++i) {
        // Hunger cycles through 0, 0.25, 0.5 and 0.75; the half second keeps last_fed fractional.
        pets["pet_" + std::to_string(i)] = {{"level", i},
                                            {"hunger", 0.25 * (i % 4)},
                                            {"element", "water"},
                                            {"last_fed", 1700000000.5 + i}};
    }
    json weapons = json::object();
    for (int i = 0; i < 15; ++i) {
        weapons["weapon_" + std::to_string(i)] = {{"level", i + 1}, {"element", "fire"}};
    }
    json spells = json::array();
    for (int i = 0; i < 40; ++i) {
        spells.push_back({{"name", "spell_" + std::to_string(i)},
                          {"power", 1.5 * i},
                          {"learned_at", 1700000000 + i}});
    }
    // Each inner pair starts with a string, so the braces become an object, not an array.
    return {{"bubbleCount", "987654321098"},
            {"rubies", "1234"},
            {"diamonds", 5678},
            {"weeklyBubbles", "123456.5"},
            {"bubblesPerSecond", 98765.25},
            {"upgrades", upgrades},
            {"pets", pets},
            {"weapons", weapons},
            {"learnedSpells", spells},
            {"library", {{"books", 120}, {"artifacts", json::array({"orb", "quill", "lens"})}}},
            {"username", "Bench Player"}};
}

}  // namespace glimmerfen::bench
