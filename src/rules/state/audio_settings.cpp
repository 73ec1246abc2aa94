/*
 * Carries the audio settings between the loosely typed game record and AudioSettings. Reading
 * repairs doubtful values, while writing stores them as given. Writing changes only the record;
 * apply_audio_settings is the separate step that tells speech and sound.
 */
#include "rules/state/audio_settings.h"

#include <algorithm>

#include "rules/seams/sound.h"
#include "rules/seams/speech.h"
#include "rules/state/game_state.h"

namespace glimmerfen {

namespace {

int clamped(std::string_view key, int fallback, int low, int high) {
    // Clamped while still 64 bits wide, so that a huge number lands on the limit before it is
    // narrowed to int: a stored speech_rate of 5000000000 gives 450.
    return static_cast<int>(std::clamp<std::int64_t>(get_int(key, fallback), low, high));
}

}  // namespace

AudioSettings read_audio_settings() {
    AudioSettings settings;
    // Only the text that differs from the default is looked for; anything else leaves the struct's
    // own default standing.
    if (get_text("speech_output") == SPEECH_OUTPUT_SCREEN_READER) {
        settings.speech_output = SPEECH_OUTPUT_SCREEN_READER;
    }
    if (get_text("while_speaking") == WHILE_SPEAKING_KEEP_PLAYING) {
        settings.while_speaking = WHILE_SPEAKING_KEEP_PLAYING;
    }
    settings.braille = get_bool("braille", true);
    settings.speech_rate =
        clamped("speech_rate", SPEECH_RATE_NORMAL, SPEECH_RATE_MIN, SPEECH_RATE_MAX);
    settings.speech_volume = clamped("speech_volume", VOLUME_FULL, VOLUME_MIN, VOLUME_FULL);
    settings.music_volume = clamped("music_volume", VOLUME_FULL, VOLUME_MIN, VOLUME_FULL);
    settings.effects_volume = clamped("effects_volume", VOLUME_FULL, VOLUME_MIN, VOLUME_FULL);
    return settings;
}

void write_audio_settings(const AudioSettings& settings) {
    game_state["speech_output"] = settings.speech_output;
    game_state["while_speaking"] = settings.while_speaking;
    game_state["braille"] = settings.braille;
    game_state["speech_rate"] = settings.speech_rate;
    game_state["speech_volume"] = settings.speech_volume;
    game_state["music_volume"] = settings.music_volume;
    game_state["effects_volume"] = settings.effects_volume;
}

double volume_fraction(int percent) {
    // The double divisor keeps the fraction: 50 gives 0.5, while 130 is first clamped to 100 and
    // gives 1.0.
    return std::clamp(percent, VOLUME_MIN, VOLUME_FULL) / static_cast<double>(VOLUME_FULL);
}

void apply_audio_settings() {
    apply_speech_settings();
    apply_sound_settings();
}

}  // namespace glimmerfen
