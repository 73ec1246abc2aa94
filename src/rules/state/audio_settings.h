#pragma once

#include <string>
#include <string_view>

namespace glimmerfen {

// Which voice speaks the game's sentences: the game's own character voices, or the speech
// service the player's screen reader speaks through.
inline constexpr std::string_view SPEECH_OUTPUT_GAME_VOICES = "game voices";
inline constexpr std::string_view SPEECH_OUTPUT_SCREEN_READER = "screen reader";

// What the window does while the game voices speak: wait for each sentence (the game answers
// no key until it has been spoken), or keep playing while the sentences are spoken in order.
inline constexpr std::string_view WHILE_SPEAKING_WAIT = "wait for each sentence";
inline constexpr std::string_view WHILE_SPEAKING_KEEP_PLAYING = "keep playing";

// Speech rate in words per minute, espeak-ng's own measure and limits; 150 is the local voice's
// rate when the player never chose one.
inline constexpr int SPEECH_RATE_MIN = 80;
inline constexpr int SPEECH_RATE_NORMAL = 150;
inline constexpr int SPEECH_RATE_MAX = 450;

// Volumes are whole percentages of full volume.
inline constexpr int VOLUME_MIN = 0;
inline constexpr int VOLUME_FULL = 100;

// The player's speech and sound settings as stored in `game_state` (`speech_output`,
// `speech_rate`, `speech_volume`, `music_volume`, `effects_volume`, `while_speaking`,
// `braille`). A record without them reads as the game sounded before they existed: game voices
// that the window waits for, the normal rate, full volumes, braille on.
// The keys of `game_state` the settings live under.
inline constexpr const char* AUDIO_SETTING_KEYS[] = {
    "speech_output", "while_speaking", "braille",        "speech_rate",
    "speech_volume", "music_volume",   "effects_volume",
};

struct AudioSettings {
    std::string speech_output{SPEECH_OUTPUT_GAME_VOICES};
    int speech_rate = SPEECH_RATE_NORMAL;
    int speech_volume = VOLUME_FULL;
    int music_volume = VOLUME_FULL;
    int effects_volume = VOLUME_FULL;
    std::string while_speaking{WHILE_SPEAKING_WAIT};
    // Whether the screen reader's braille display also gets each sentence (NVDA on Windows).
    bool braille = true;

    bool screen_reader() const { return speech_output == SPEECH_OUTPUT_SCREEN_READER; }
    bool keep_playing() const { return while_speaking == WHILE_SPEAKING_KEEP_PLAYING; }
    bool operator==(const AudioSettings&) const = default;
};

// Reads the settings with their fallbacks: an unknown speech output reads as game voices, an
// unknown `while_speaking` as waiting, `braille` that is no flag as on, a number out of range is
// clamped into it, a value that is no number reads as its default.
AudioSettings read_audio_settings();
// Writes the settings as they are (the caller keeps them in range).
void write_audio_settings(const AudioSettings& settings);

// A percentage as a fraction of full volume, 0.0 to 1.0.
double volume_fraction(int percent);

// Tells the installed speech and sound to take up the stored settings now (the music's volume
// changes at once; a screen reader that failed before is tried again).
void apply_audio_settings();

}  // namespace glimmerfen
