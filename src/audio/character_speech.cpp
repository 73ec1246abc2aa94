/*
 * Turns a sentence into sound on the speech channel, trying the online service first, then the
 * local engine, then printed text. speak() freezes the voice, rate and volume into a Plan on the
 * calling thread, and either queues it or says it while the caller waits. Both routes run the same
 * say(), differing in the Waits they poll with and the Chunk that keeps the samples alive. They
 * share one mixer and one local engine, so a sentence the caller waits for first lets the queue
 * drain.
 */
#include "audio/character_speech.h"

#include <chrono>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "audio/voices.h"
#include "audio/wav_file.h"
#include "rules/seams/clock.h"
#include "rules/seams/silence_key.h"
#include "rules/state/audio_settings.h"
#include "rules/state/game_state.h"
#include "rules/support/debug_log.h"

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

void sleep_seconds(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace

CharacterSpeech::CharacterSpeech(std::shared_ptr<AudioSystem> system)
    : system_(std::move(system)) {}

// Halting first ends a wait on the playing sentence. The queue must then go while system_ and
// queued_sentence_ still exist, because its jobs call say() through this object.
CharacterSpeech::~CharacterSpeech() {
    silence();  // the queue's thread ends sooner
    queue_.reset();
}

void CharacterSpeech::speak(const std::string& text, const std::string& character) {
    Plan sentence = plan(text, character);
    if (read_audio_settings().keep_playing()) {
        if (!queue_) {
            queue_ = std::make_unique<SentenceQueue>();
        }
        const Waits waits{[] { return false; }, sleep_seconds};
        // The job owns its plan and waits, as speak() may return before it runs. Its samples go
        // into queued_sentence_, so it never frees those the window started.
        queue_->push([this, sentence = std::move(sentence), waits] {
            say(sentence, waits, queued_sentence_);
        });
        return;
    }
    // The window hears no key while speech blocks it, so each wait looks at the silence key
    // itself.
    const Waits waits{silence_key_held, [](double seconds) { pause(seconds); }};
    wait_for_queue(waits);
    say(sentence, waits, sentence_);
}

void CharacterSpeech::silence() {
    if (system_->mixer) {
        system_->mixer->halt(kSpeechChannel);
    }
}

// Chooses the voices without speaking. The online request is filled only when Polly is enabled and
// both a client and a mixer exist; a voice lookup that throws leaves it empty and its message in
// online_failure. The local voice is chosen as well, ready for the fallback.
CharacterSpeech::Plan CharacterSpeech::plan(const std::string& text,
                                            const std::string& character) const {
    const AudioSettings settings = read_audio_settings();
    Plan sentence;
    sentence.text = text;
    sentence.character = character;
    if (system_->polly_enabled && system_->speech_service && system_->mixer) {
        try {
            sentence.online =
                SynthesisRequest{text, service_voice_for(character, player_voice()),
                                 get_bool("use_neural_voices", false) ? "neural" : "standard"};
        } catch (const std::exception& failure) {
            sentence.online_failure = failure.what();
        }
    }
    if (system_->local_voice) {
        sentence.local_voice =
            local_voice_index_for(character, player_voice(), system_->local_voice->voices().size());
    }
    sentence.rate = settings.speech_rate;
    sentence.volume = volume_fraction(settings.speech_volume);
    return sentence;
}

// Three cases: a request goes online, a recorded failure is thrown into the same catch as a failed
// request, and a plan with neither goes straight to the local engine.
void CharacterSpeech::say(const Plan& sentence, const Waits& waits, Chunk& kept) {
    if (sentence.online || !sentence.online_failure.empty()) {
        try {
            if (!sentence.online) {
                throw std::runtime_error(sentence.online_failure);
            }
            say_online(sentence, waits, kept);
            return;
        } catch (const std::exception& failure) {
            debug_log(std::string("Polly TTS error: ") + failure.what());
            // The failed attempt may have left the music lowered. The mixer exists here, since
            // plan() sets neither online field without one.
            system_->mixer->set_music_volume(kMusicVolumeAfterFailure);
        }
    }
    say_locally(sentence, waits, kept);
}

// Held, the silence key stops the sentence on the channel, which ends the wait.
bool CharacterSpeech::silenced(const Waits& waits) const {
    if (!waits.cut_short()) {
        return false;
    }
    system_->mixer->halt(kSpeechChannel);
    return true;
}

void CharacterSpeech::wait_for_queue(const Waits& waits) {
    while (queue_ && !queue_->idle()) {
        // silenced() needs a mixer; without one there is no channel to halt, and the loop just
        // waits the queue out.
        if (system_->mixer) {
            silenced(waits);
        }
        std::this_thread::sleep_for(kLocalPollStep);
    }
}

void CharacterSpeech::say_online(const Plan& sentence, const Waits& waits, Chunk& kept) {
    Mixer& mixer = *system_->mixer;
    // Read before lowering, or the restore at the end would bring back 0.2.
    const double remembered_volume = mixer.music_volume();
    mixer.set_music_volume(kLoweredMusicVolume);

    // Fetched and decoded while an earlier sentence may still be playing, so the service's delay
    // overlaps with it.
    Chunk decoded = mixer.decode(system_->speech_service->synthesize(*sentence.online));

    // Holding the silence key here ends the earlier sentence only; the new one still starts.
    while (mixer.is_playing(kSpeechChannel) && !silenced(waits)) {
        waits.pause(kSpeechChannelPollSeconds);
    }
    start_sentence(std::move(decoded), sentence.volume, kept);
    mixer.set_music_volume(remembered_volume);
}

void CharacterSpeech::say_locally(const Plan& sentence, const Waits& waits, Chunk& kept) {
    if (!system_->mixer) {
        print_sentence(sentence.text, sentence.character);  // no audio device: the game runs silent
        return;
    }
    try {
        play_local_sentence(sentence, waits, kept);
    } catch (const std::exception& failure) {
        debug_log(std::string("Fallback TTS error: ") + failure.what());
        print_sentence(sentence.text, sentence.character);
    }
}

void CharacterSpeech::play_local_sentence(const Plan& sentence, const Waits& waits, Chunk& kept) {
    if (!system_->local_voice) {
        throw std::runtime_error("no local text-to-speech engine");
    }
    LocalVoice& voice = *system_->local_voice;
    if (sentence.local_voice) {
        voice.select(voice.voices()[*sentence.local_voice]);
    }
    voice.set_rate(sentence.rate);
    Pcm pcm = voice.synthesize(sentence.text);
    if (pcm.samples.empty()) {
        return;  // nothing to say
    }
    Mixer& mixer = *system_->mixer;
    Chunk decoded = mixer.decode(wav_from_pcm(pcm));

    // Waits for a sentence still on the speech channel rather than cutting it off.
    while (mixer.is_playing(kSpeechChannel) && !silenced(waits)) {
        std::this_thread::sleep_for(kLocalPollStep);
    }
    start_sentence(std::move(decoded), sentence.volume, kept);

    // The limit follows the sample count: 44100 samples at 22050 a second last 2 seconds, so with
    // the grace the wait gives up 4 seconds after the start.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration<double>(pcm.seconds()) + kLocalPlaybackGrace;
    while (mixer.is_playing(kSpeechChannel) && std::chrono::steady_clock::now() < deadline &&
           !silenced(waits)) {
        std::this_thread::sleep_for(kLocalPollStep);
    }
}

// Takes over the decoded samples and starts them. They must sit in kept, which outlives this call,
// because the mixer goes on playing them after it returns.
void CharacterSpeech::start_sentence(Chunk sentence, double volume, Chunk& kept) {
    // The sentence before has ended (the caller waited), so freeing it silences nothing.
    kept = std::move(sentence);
    system_->mixer->set_volume(kept, volume);
    system_->mixer->play(kept, kSpeechChannel);
}

}  // namespace glimmerfen::audio
