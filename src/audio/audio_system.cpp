/*
 * Brings the audio up step by step into one shared AudioSystem, then wraps that system in the
 * speech and sound seams. start_audio tries the local voice first, then the mixer, effects and
 * online speech; each half catches its own failure, so the result is never null but may have empty
 * members. make_audio_seams gives both seams shared ownership of the same system.
 */
#include "audio/audio_system.h"

#include <system_error>

#include "audio/character_speech.h"
#include "audio/mixer_sound.h"
#include "audio/selected_speech.h"
#ifdef _WIN32
#include "audio/windows_screen_reader.h"
#else
#include "audio/speech_dispatcher_speech.h"
#endif
#include "rules/seams/sound.h"
#include "rules/seams/speech.h"
#include "rules/support/debug_log.h"

namespace glimmerfen::audio {

namespace {

void start_local_voice(AudioSystem& system) {
    try {
        system.local_voice = LocalVoice::start();
        debug_log("TTS engine initialized");
    } catch (const std::exception& failure) {
        debug_log(std::string("TTS initialization failed: ") + failure.what());
    }
}

// The error_code overload answers false for a path that cannot be examined instead of throwing,
// which would end the rest of the start-up.
bool file_exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The mixer, the effects and the speech service, in that order; the first failure ends it.
void start_mixer_and_sounds(AudioSystem& system, const SoundFolders& folders) {
    system.mixer = Mixer::open();
    const auto door = folders.effects / "door.mp3";
    if (file_exists(door)) {
        system.door_sound = system.mixer->load_file(door);
        debug_log("Door sound loaded");
    }
    const auto cash = folders.effects / "cash.mp3";
    if (file_exists(cash)) {
        system.cash_sound = system.mixer->load_file(cash);
        debug_log("Cash sound loaded");
    } else {
        debug_log("Cash sound not found at: " + cash.string());
    }
    // Reached only when nothing above threw: if loading door.mp3 throws, the mixer stays open but
    // the cash sound and the speech service are left empty.
    system.speech_service = setup_polly_voices();
    if (system.speech_service) {
        system.polly_enabled = true;
        debug_log("AWS Polly enabled");
    }
}

}  // namespace

std::shared_ptr<AudioSystem> start_audio(const SoundFolders& folders) {
    auto system = std::make_shared<AudioSystem>();
    system->music_folder = folders.music;
    start_local_voice(*system);
    try {
        start_mixer_and_sounds(*system, folders);
    } catch (const std::exception& failure) {
        debug_log(std::string("Audio initialization failed: ") + failure.what());
    }
    return system;
}

AudioSeams make_audio_seams(std::shared_ptr<AudioSystem> system) {
    SelectedSpeech::ScreenReaderOpener open_screen_reader;
#ifdef _WIN32
    open_screen_reader = open_windows_screen_reader;
#else
    open_screen_reader = [] { return SpeechDispatcherSpeech::open(); };
#endif
    AudioSeams seams;
    seams.speech = std::make_unique<SelectedSpeech>(std::make_unique<CharacterSpeech>(system),
                                                    std::move(open_screen_reader));
    // Moved only here, since CharacterSpeech above needs its own copy of the pointer first.
    seams.sound = std::make_unique<MixerSound>(std::move(system));
    return seams;
}

}  // namespace glimmerfen::audio
