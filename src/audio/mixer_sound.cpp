/*
 * Turns the game's requests for music and effects into mixer calls, reading the player's volumes
 * from the audio settings as it goes. A track name picks a file in the music folder through a
 * fixed table, while effects play from chunks already held in the shared AudioSystem. The mixer
 * there may be absent: starting a sound then ends in a log line, and stopping music leaves the
 * device alone.
 */
#include "audio/mixer_sound.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include "rules/state/audio_settings.h"
#include "rules/support/debug_log.h"

namespace glimmerfen::audio {

namespace {

// The first row also answers for unknown names, so its place matters.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> MUSIC_TRACKS{{
    {"normal", "normal_with_bubbles.mp3"},
    {"boost", "boost_with_bubbles.mp3"},
    {"dungeon", "dungeon_with_bubbles.mp3"},
    {"palace", "palace_with_bubbles.mp3"},
    {"library_with_bubbles", "library_with_bubbles.mp3"},
}};

constexpr int kAnyFreeChannel = -1;

Mixer& open_mixer(const AudioSystem& system) {
    if (!system.mixer) {
        throw MixerError("no audio device is open");
    }
    return *system.mixer;
}

// Plays an effect at the player's effects volume; the volume is the sound's own, so an effect
// that lands on the speech channel keeps it.
void play_effect(const AudioSystem& system, const Chunk& effect) {
    Mixer& mixer = open_mixer(system);
    // Set before playing, so that the sound is at the right loudness from its first sample.
    mixer.set_volume(effect, volume_fraction(read_audio_settings().effects_volume));
    mixer.play(effect, kAnyFreeChannel);
}

void follow_music_volume(Mixer& mixer) {
    mixer.set_music_level(volume_fraction(read_audio_settings().music_volume));
}

}  // namespace

// "dungeon" gives dungeon_with_bubbles.mp3, and a name not in the table, such as "cellar", gives
// normal_with_bubbles.mp3. The result points into string literals, so it stays valid for the whole
// run.
std::string_view music_file_for(std::string_view track) {
    auto entry = std::find_if(MUSIC_TRACKS.begin(), MUSIC_TRACKS.end(),
                              [&](const auto& row) { return row.first == track; });
    return entry == MUSIC_TRACKS.end() ? MUSIC_TRACKS.front().second : entry->second;
}

MixerSound::MixerSound(std::shared_ptr<AudioSystem> system) : system_(std::move(system)) {}

void MixerSound::play_music(const std::string& track) {
    try {
        if (system_->mixer) {
            // Stops the old track before the file is looked for, so a missing file leaves silence
            // and not the wrong music.
            system_->mixer->stop_music();
        }
        const auto path = system_->music_folder / music_file_for(track);
        std::error_code error;
        // With an error code this check does not throw; a path that cannot be examined counts as
        // not found.
        if (!std::filesystem::is_regular_file(path, error)) {
            debug_log("Music file not found: " + path.string());
            return;
        }
        Mixer& mixer = open_mixer(*system_);
        // The level is set before the loop starts, so the track does not begin at an outdated
        // volume.
        follow_music_volume(mixer);
        mixer.loop_music_file(path);
        debug_log("Playing music: " + track + " from " + path.string());
    } catch (const std::exception& failure) {
        debug_log(std::string("Music error: ") + failure.what());
    }
}

void MixerSound::stop_music() {
    try {
        if (system_->mixer) {
            system_->mixer->stop_music();
        }
        debug_log("Music stopped");
    } catch (const std::exception& failure) {
        debug_log(std::string("Stop music error: ") + failure.what());
    }
}

void MixerSound::play_cash_sound() {
    if (!system_->cash_sound) {
        debug_log("Cash sound not loaded");
        return;
    }
    try {
        play_effect(*system_, system_->cash_sound);
        debug_log("Cash sound played");
    } catch (const std::exception& failure) {
        debug_log(std::string("Cash sound error: ") + failure.what());
    }
}

void MixerSound::play_door_sound() {
    // Passed over without a log line, unlike a missing cash sound.
    if (!system_->door_sound) {
        return;
    }
    try {
        play_effect(*system_, system_->door_sound);
    } catch (const std::exception& failure) {
        debug_log(std::string("Door sound error: ") + failure.what());
    }
}

// Only music needs this: it may be playing already, while play_effect() reads the effects volume
// afresh for each sound.
void MixerSound::apply_settings() {
    if (system_->mixer) {
        follow_music_volume(*system_->mixer);
    }
}

}  // namespace glimmerfen::audio
