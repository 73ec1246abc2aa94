#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace glimmerfen::audio {

// Speech-service voice ids of the characters. The narrator's voice follows `player_voice`.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 2> NARRATOR_VOICES{{
    {"male", "Matthew"},
    {"female", "Salli"},
}};
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 3> QUEST_GIVER_VOICES{{
    {"wizard", "Justin"},
    {"merchant", "Brian"},
    {"fairy", "Amy"},
}};
inline constexpr std::string_view DEFAULT_VOICE = "Matthew";

// The speech-service voices that are women's voices; every other voice id is a man's.
inline constexpr std::array<std::string_view, 5> FEMALE_VOICE_IDS{
    "Salli", "Joanna", "Amy", "Emma", "Kimberly",
};

// Trainers and duel opponents name their voice directly; these ids are passed through.
inline constexpr std::array<std::string_view, 9> ACCEPTED_VOICE_IDS{
    "Matthew", "Joanna", "Brian", "Amy", "Russell", "Emma", "Joey", "Kimberly", "Justin",
};

// The speech-service voice for a character. Throws std::invalid_argument for the narrator when
// `player_voice` is neither "male" nor "female".
std::string service_voice_for(const std::string& character, const std::string& player_voice);

// Which of the local engine's voices a character uses: 0 the first (male), 1 the second
// (female), nullopt to keep the engine's current voice.
std::optional<std::size_t> local_voice_index_for(const std::string& character,
                                                 const std::string& player_voice,
                                                 std::size_t voice_count);

// Whether a speech-service voice id is a woman's voice.
bool is_female_voice(std::string_view voice_id);

}  // namespace glimmerfen::audio
