/*
 * Turns a game state into the record the service stores, and such a record back into game keys.
 * Both directions walk the same FIELDS table, where a row gives the key on each side and the way
 * its value is rewritten; the balance, the palace and the dungeon stay outside the table and have
 * their own steps. Numbers sent as decimal text are read back by parsers that answer zero for text
 * they cannot read, so a bad field does not stop a load. erase_cloud_keys walks the table too, so
 * a new row is written, read and erased without further code.
 */
#include "online/cloud_format.h"

#include <charconv>
#include <cstdlib>

#include "online/cloud_dungeon.h"
#include "online/cloud_palace.h"
#include "rules/support/whole_number.h"

namespace glimmerfen {

namespace {

// Picks the branch in to_cloud_value and from_cloud_value. The two text forms are written alike
// and differ only in how they are read back.
enum class Form {
    unchanged,    // carried as it is both ways
    whole_text,   // decimal text; read back as a whole number
    real_text,    // decimal text; read back as a real number
    real_number,  // a number; text is read back as a real number
    upgrade_map,  // the map; text costs are read back as whole numbers
};

// `when_absent` counts only when a record is written. On reading, a missing field simply adds no
// key to the state.
struct FieldEntry {
    const char* key;
    const char* field;
    Form form;
    // JSON of the value an always-present field holds when its key is absent; nullptr when the
    // field is left out instead.
    const char* when_absent = nullptr;
};

// The bubble balance (`bubbles` and `bubble_count` -> `bubbleCount`) is handled on its own.
constexpr FieldEntry FIELDS[] = {
    {"rubies", "rubies", Form::whole_text, R"("0")"},
    {"weekly_bubbles", "weeklyBubbles", Form::real_text},
    {"boost_multiplier", "boostMultiplier", Form::real_text},
    {"boost_end_time", "boostEndTime", Form::real_text},
    {"bubbles_per_second", "bubblesPerSecond", Form::real_number},
    {"upgrades", "upgrades", Form::upgrade_map, "{}"},
    {"boosts", "boosts", Form::unchanged},
    {"bubble_booster_level", "bubbleBoosterLevel", Form::unchanged},
    {"combat_type", "combatType", Form::unchanged},
    {"use_neural_voices", "useNeuralVoices", Form::unchanged},
    {"enable_visuals", "enableVisuals", Form::unchanged},
    {"announce_treasure", "announceTreasure", Form::unchanged},
    {"announce_library_events", "announceLibraryEvents", Form::unchanged},
    {"announce_startup_status", "announceStartupStatus", Form::unchanged},
    {"player_voice", "playerVoice", Form::unchanged},
    {"last_welcome_date", "lastWelcomeDate", Form::unchanged},
    {"diamonds", "diamonds", Form::unchanged, "0"},
    {"pets", "pets", Form::unchanged},
    {"username", "username", Form::unchanged, R"("")"},
    {"weapons", "weapons", Form::unchanged},
    {"combat_level", "combatLevel", Form::unchanged},
    {"player_class", "playerClass", Form::unchanged},
    {"learned_spells", "learnedSpells", Form::unchanged},
    {"library", "library", Form::unchanged},
    {"artifacts", "artifacts", Form::unchanged},
    {"quest_enhancer_level", "questEnhancerLevel", Form::unchanged},
    {"spell_damage_bonus", "spellDamageBonus", Form::unchanged},
    {"spell_accuracy_bonus", "spellAccuracyBonus", Form::unchanged},
    {"pet_boost_bonus", "petBoostBonus", Form::unchanged},
    {"weapons_disabled", "weaponsDisabled", Form::unchanged},
    {"class_changes", "classChanges", Form::unchanged},
    // Beyond the original record: bought and earned progress that would otherwise start from zero
    // at every start.
    {"treasure_chance", "treasureChance", Form::unchanged},
    {"combat_xp", "combatXp", Form::unchanged},
    // The player's speech and sound settings; read back through read_audio_settings(), which
    // clamps what is out of range.
    {"speech_output", "speechOutput", Form::unchanged},
    {"while_speaking", "whileSpeaking", Form::unchanged},
    {"braille", "braille", Form::unchanged},
    {"speech_rate", "speechRate", Form::unchanged},
    {"speech_volume", "speechVolume", Form::unchanged},
    {"music_volume", "musicVolume", Form::unchanged},
    {"effects_volume", "effectsVolume", Form::unchanged},
};

// Only the two text forms change on the way out: rubies of 250 become "250". The real_number and
// upgrade_map forms matter on reading alone and pass through the default branch.
Json to_cloud_value(const FieldEntry& entry, const Json& value) {
    switch (entry.form) {
        case Form::whole_text:
        case Form::real_text:
            return to_decimal_text(value);
        default:
            return value;
    }
}

// Text of nothing but blanks gives an empty string, which both parsers below read as zero.
std::string trimmed(const std::string& text) {
    const char* blanks = " \t\n\r\f\v";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return "";
    }
    auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// A number is kept as it is, text is parsed, and anything else, such as null or a map, counts as
// 0.
Json whole_from(const Json& value) {
    if (value.is_number()) {
        return value;
    }
    return value.is_string() ? parse_whole_number(value.get<std::string>()) : 0;
}

// Whole numbers are widened too, so a stored 3 and a stored "3" both come back as the real number
// 3.0.
Json real_from(const Json& value) {
    if (value.is_number()) {
        return value.get<double>();
    }
    return value.is_string() ? parse_real_number(value.get<std::string>()) : 0.0;
}

// Works on a copy because the record must stay as it was. Only costs held as text are rewritten,
// "150" to 150; an upgrade that is no object, or a cost that is already a number, is left alone.
Json upgrades_from(const Json& upgrades) {
    Json copy = upgrades;
    if (!copy.is_object()) {
        return copy;
    }
    for (auto& [name, upgrade] : copy.items()) {
        // contains() has to come before the subscript: on a mutable object, operator[] would add a
        // null "cost" to an upgrade that has none.
        if (upgrade.is_object() && upgrade.contains("cost") && upgrade["cost"].is_string()) {
            upgrade["cost"] = parse_whole_number(upgrade["cost"].get<std::string>());
        }
    }
    return copy;
}

Json from_cloud_value(const FieldEntry& entry, const Json& value) {
    switch (entry.form) {
        case Form::whole_text:
            return whole_from(value);
        case Form::real_text:
            return real_from(value);
        case Form::real_number:
            // A value that is not text is kept whatever its type, unlike real_text, where anything
            // but a number or text becomes 0.0.
            return value.is_string() ? Json(parse_real_number(value.get<std::string>())) : value;
        case Form::upgrade_map:
            return upgrades_from(value);
        case Form::unchanged:
            break;
    }
    return value;
}

// The balance as the record keeps it: `bubble_count` when it holds a number, else `bubbles`.
Json balance_of(const Json& state) {
    auto count = state.find("bubble_count");
    if (count != state.end() && count->is_number()) {
        return *count;
    }
    // Taken whatever its type, so a `bubble_count` that is no number loses even to a `bubbles`
    // that is none either.
    auto bubbles = state.find("bubbles");
    if (bubbles != state.end()) {
        return *bubbles;
    }
    return count != state.end() ? *count : Json(0);
}

}  // namespace

Json to_decimal_text(const Json& value) {
    // nlohmann writes whole numbers as digits and fractions in the shortest form that reads back
    // the same, with ".0" on whole-valued fractions.
    if (value.is_number()) {
        return value.dump();
    }
    return value;
}

// Accepts an optional sign and then digits only, with blanks around them: " 42 " gives 42, while
// "12.5" and "1e3" give 0 because one foreign character voids the whole text.
std::int64_t parse_whole_number(const std::string& text) {
    std::string digits = trimmed(text);
    if (!digits.empty() && digits.front() == '+') {
        digits.erase(0, 1);
    }
    bool negative = !digits.empty() && digits.front() == '-';
    std::size_t start = negative ? 1 : 0;
    // Covers empty text (size 0, start 0) and a lone minus sign (size 1, start 1).
    if (digits.size() == start) {
        return 0;
    }
    std::int64_t value = 0;
    for (std::size_t i = start; i < digits.size(); ++i) {
        if (digits[i] < '0' || digits[i] > '9') {
            return 0;
        }
        int digit = digits[i] - '0';
        // For a negative number each digit is subtracted, so "-42" goes 0, -4, -42. Building
        // downwards lets the lowest 64-bit value be reached, which has no positive counterpart.
        // Plain arithmetic would be undefined on overflow, hence the helpers.
        value = saturating_add(saturating_mul(value, 10), negative ? -digit : digit);
    }
    return value;
}

double parse_real_number(const std::string& text) {
    std::string number = trimmed(text);
    // std::from_chars takes no leading plus sign, so it is removed first.
    if (!number.empty() && number.front() == '+') {
        number.erase(0, 1);
    }
    double value = 0.0;
    const char* end = number.data() + number.size();
    auto [stop, error] = std::from_chars(number.data(), end, value);
    // The whole text must be used up: "1.5x" stops at the x and gives 0.0, not 1.5.
    if (number.empty() || stop != end) {
        return 0.0;
    }
    // std::from_chars leaves `value` untouched here, so returning it would turn "1e999" into 0.0;
    // strtod tells the huge from the tiny.
    if (error == std::errc::result_out_of_range) {
        return std::strtod(number.c_str(), nullptr);  // infinity or zero, as the text says
    }
    return error == std::errc() ? value : 0.0;
}

Json convert_to_cloud_format(const Json& state) {
    Json record = Json::object();
    // Two balance keys become one field here, and convert_from_cloud_format fills both again from
    // it.
    record["bubbleCount"] = to_decimal_text(balance_of(state));
    for (const auto& entry : FIELDS) {
        auto found = state.find(entry.key);
        if (found != state.end()) {
            record[entry.field] = to_cloud_value(entry, *found);
        } else if (entry.when_absent) {
            // The default skips to_cloud_value, so it must already be in the record's own form:
            // the row for rubies holds the JSON text "0" with its quotes, not the number 0.
            record[entry.field] = Json::parse(entry.when_absent);
        }
    }
    if (const Json* palace = find_map(state, "palace")) {
        if (auto carried = palace_to_cloud(*palace)) {
            record["palace"] = *carried;
        }
    }
    if (const Json* dungeon = find_map(state, "dungeon")) {
        if (auto carried = dungeon_to_cloud(*dungeon)) {
            record["dungeon"] = *carried;
        }
    }
    return record;
}

Json convert_from_cloud_format(const Json& record) {
    Json state = Json::object();
    // The empty state returned here is what the loading code takes for "no saved game".
    if (!record.is_object()) {
        return state;
    }
    if (auto count = record.find("bubbleCount"); count != record.end()) {
        Json balance = whole_from(*count);
        state["bubbles"] = balance;
        state["bubble_count"] = balance;
    }
    for (const auto& entry : FIELDS) {
        auto found = record.find(entry.field);
        if (found != record.end()) {
            state[entry.key] = from_cloud_value(entry, *found);
        }
    }
    if (const Json* palace = find_map(record, "palace")) {
        if (auto read = palace_from_cloud(*palace)) {
            state["palace"] = *read;
        }
    }
    if (const Json* dungeon = find_map(record, "dungeon")) {
        if (auto read = dungeon_from_cloud(*dungeon)) {
            state["dungeon"] = *read;
        }
    }
    return state;
}

void erase_cloud_keys(Json& state) {
    if (!state.is_object()) {
        return;
    }
    // These keys have no row in FIELDS, so they are named by hand. A key that the conversions
    // handle outside the table belongs in this list as well.
    for (const char* key : {"bubbles", "bubble_count", "palace", "dungeon"}) {
        state.erase(key);
    }
    for (const auto& entry : FIELDS) {
        state.erase(entry.key);
    }
}

}  // namespace glimmerfen
