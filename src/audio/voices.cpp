/*
 * Picks a voice for a character, either as a speech-service voice id from the tables or as an
 * index into a list of local voices. An unknown character gets the default id from the first and
 * no index from the second.
 */
#include "audio/voices.h"

#include <algorithm>
#include <stdexcept>

namespace glimmerfen::audio {

namespace {

template <typename Table>
std::optional<std::string_view> look_up(const Table& table, std::string_view key) {
    auto entry =
        std::find_if(table.begin(), table.end(), [&](const auto& row) { return row.first == key; });
    if (entry == table.end()) {
        return std::nullopt;
    }
    return entry->second;
}

}  // namespace

std::string service_voice_for(const std::string& character, const std::string& player_voice) {
    if (character == "narrator") {
        auto voice = look_up(NARRATOR_VOICES, player_voice);
        if (!voice) {
            throw std::invalid_argument("no narrator voice for player_voice '" + player_voice +
                                        "'");
        }
        return std::string(*voice);
    }
    // A character may already be a voice id. This is checked before the quest givers, so an id
    // wins over a row of the same name.
    if (std::find(ACCEPTED_VOICE_IDS.begin(), ACCEPTED_VOICE_IDS.end(), character) !=
        ACCEPTED_VOICE_IDS.end()) {
        return character;
    }
    return std::string(look_up(QUEST_GIVER_VOICES, character).value_or(DEFAULT_VOICE));
}

bool is_female_voice(std::string_view voice_id) {
    return std::find(FEMALE_VOICE_IDS.begin(), FEMALE_VOICE_IDS.end(), voice_id) !=
           FEMALE_VOICE_IDS.end();
}

std::optional<std::size_t> local_voice_index_for(const std::string& character,
                                                 const std::string& player_voice,
                                                 std::size_t voice_count) {
    constexpr std::size_t kFirst = 0;
    constexpr std::size_t kSecond = 1;
    // Index 1 needs two voices; with fewer, even characters of the first voice get no index.
    if (voice_count < 2) {
        return std::nullopt;
    }
    if (character == "narrator") {
        // Any player_voice but "female" takes the first voice, whereas service_voice_for() throws
        // for one its table lacks.
        return player_voice == "female" ? kSecond : kFirst;
    }
    if (character == "wizard" || character == "merchant") {
        return kFirst;
    }
    if (character == "fairy") {
        return kSecond;
    }
    return std::nullopt;
}

}  // namespace glimmerfen::audio
