#include "audio/character_speech.h"

#include <chrono>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "audio/voices.h"
#include "audio/wav_file.h"
#include "rules/audio_settings.h"
#include "rules/clock.h"
#include "rules/debug_log.h"
#include "rules/game_state.h"
#include "rules/silence_key.h"

namespace glimmerfen::audio {

namespace {

constexpr double kLoweredMusicVolume = 0.2;
constexpr double kMusicVolumeAfterFailure = 1.0;
constexpr double kSpeechChannelPollSeconds = 0.1;
// Local speech is spoken while the caller waits, so it is watched more closely than the queue.
constexpr auto kLocalPollStep = std::chrono::milliseconds(5);
// A device that stops consuming samples must not hold the game for ever.
constexpr auto kLocalPlaybackGrace = std::chrono::seconds(2);

std::string player_voice() {
    return get_text("player_voice", "male");
}

// A sentence no one can hear still reaches the player, as text.
void print_sentence(const std::string& text, const std::string& character) {
    std::cout << '[' << character << "] " << text << std::endl;
}

// The window hears no key while speech blocks it, so each wait looks at the silence key itself:
// held, it stops the sentence on the channel, which ends the wait.
bool silenced(const Mixer& mixer) {
    if (!silence_key_held()) {
        return false;
    }
    mixer.halt(kSpeechChannel);
    return true;
}

void wait_for_speech_channel(const Mixer& mixer) {
    while (mixer.is_playing(kSpeechChannel) && !silenced(mixer)) {
        std::this_thread::sleep_for(kLocalPollStep);
    }
}

void wait_until_spoken(const Mixer& mixer, double sentence_seconds) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration<double>(sentence_seconds) + kLocalPlaybackGrace;
    while (mixer.is_playing(kSpeechChannel) && std::chrono::steady_clock::now() < deadline &&
           !silenced(mixer)) {
        std::this_thread::sleep_for(kLocalPollStep);
    }
}

}  // namespace

CharacterSpeech::CharacterSpeech(std::shared_ptr<AudioSystem> system)
    : system_(std::move(system)) {}

CharacterSpeech::~CharacterSpeech() = default;

void CharacterSpeech::speak(const std::string& text, const std::string& character) {
    if (system_->polly_enabled && system_->speech_service && system_->mixer) {
        try {
            speak_online(text, character);
            return;
        } catch (const std::exception& failure) {
            debug_log(std::string("Polly TTS error: ") + failure.what());
            system_->mixer->set_music_volume(kMusicVolumeAfterFailure);
        }
    }
    speak_locally(text, character);
}

void CharacterSpeech::silence() {
    if (system_->mixer) {
        system_->mixer->halt(kSpeechChannel);
    }
}

void CharacterSpeech::speak_online(const std::string& text, const std::string& character) {
    Mixer& mixer = *system_->mixer;
    const double remembered_volume = mixer.music_volume();
    mixer.set_music_volume(kLoweredMusicVolume);

    SynthesisRequest request{text, service_voice_for(character, player_voice()),
                             get_bool("use_neural_voices", false) ? "neural" : "standard"};
    Chunk sentence = mixer.decode(system_->speech_service->synthesize(request));

    while (mixer.is_playing(kSpeechChannel) && !silenced(mixer)) {
        pause(kSpeechChannelPollSeconds);
    }
    start_sentence(std::move(sentence));
    mixer.set_music_volume(remembered_volume);
}

void CharacterSpeech::speak_locally(const std::string& text, const std::string& character) {
    if (!system_->mixer) {
        print_sentence(text, character);  // no audio device: the game runs silent
        return;
    }
    try {
        play_local_sentence(text, character);
    } catch (const std::exception& failure) {
        debug_log(std::string("Fallback TTS error: ") + failure.what());
        print_sentence(text, character);
    }
}

void CharacterSpeech::play_local_sentence(const std::string& text, const std::string& character) {
    if (!system_->local_voice) {
        throw std::runtime_error("no local text-to-speech engine");
    }
    LocalVoice& voice = *system_->local_voice;
    const auto& voices = voice.voices();
    if (auto index = local_voice_index_for(character, player_voice(), voices.size())) {
        voice.select(voices[*index]);
    }
    voice.set_rate(read_audio_settings().speech_rate);
    Pcm pcm = voice.synthesize(text);
    if (pcm.samples.empty()) {
        return;  // nothing to say
    }
    Chunk sentence = system_->mixer->decode(wav_from_pcm(pcm));

    // Waits for a sentence still on the speech channel rather than cutting it off.
    wait_for_speech_channel(*system_->mixer);
    start_sentence(std::move(sentence));
    wait_until_spoken(*system_->mixer, pcm.seconds());
}

void CharacterSpeech::start_sentence(Chunk sentence) {
    // The sentence before has ended (the caller waited), so freeing it silences nothing.
    sentence_ = std::move(sentence);
    system_->mixer->set_volume(sentence_, volume_fraction(read_audio_settings().speech_volume));
    system_->mixer->play(sentence_, kSpeechChannel);
}

}  // namespace glimmerfen::audio
