/*
 * Puts placeholder speech and sound in place while the audio system starts, then swaps in the real
 * ones and replays what was asked for meanwhile. The constructor installs the placeholders;
 * take_up, given to the task as a callback, does the swap.
 */
#include "audio/audio_startup.h"

#include "audio/pending_audio.h"

namespace glimmerfen::audio {

AudioStartup::AudioStartup(Start start, MakeSeams make_seams, PostToMainThread post)
    : task_(std::move(start), std::move(post),
            [make_seams = std::move(make_seams)](std::shared_ptr<AudioSystem> system) {
                take_up(make_seams, std::move(system));
            }) {
    install_speech(std::make_unique<PendingSpeech>());
    install_sound(std::make_unique<PendingSound>());
}

AudioStartup::AudioStartup(PostToMainThread post)
    : AudioStartup([](std::stop_token) { return start_audio(default_sound_folders()); },
                   make_audio_seams, std::move(post)) {}

void AudioStartup::take_up(const MakeSeams& make_seams, std::shared_ptr<AudioSystem> system) {
    AudioSeams seams = make_seams(std::move(system));
    // Each install hands back what it displaced, keeping the placeholder alive to be read below.
    // The real ones go in first so that the replay reaches them.
    auto waited_speech = install_speech(std::move(seams.speech));
    auto waited_sound = install_sound(std::move(seams.sound));
    if (auto* pending = dynamic_cast<PendingSpeech*>(waited_speech.get())) {
        // Settings come before the sentences, so that these are spoken with them.
        if (pending->settings_changed()) {
            apply_speech_settings();
        }
        // Already in the speech history from when they were first asked for.
        for (const auto& sentence : pending->take()) {
            speak_again(sentence.text, sentence.character);
        }
    }
    if (auto* pending = dynamic_cast<PendingSound*>(waited_sound.get())) {
        if (pending->settings_changed()) {
            apply_sound_settings();
        }
        if (pending->music()) {
            play_music(*pending->music());
        }
    }
}

}  // namespace glimmerfen::audio
