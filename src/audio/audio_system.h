#pragma once

#include <filesystem>
#include <memory>

#include "audio/local_voice.h"
#include "audio/mixer.h"
#include "audio/sound_folders.h"
#include "audio/speech_service_client.h"
#include "rules/seams/sound.h"
#include "rules/seams/speech.h"

namespace glimmerfen::audio {

// Sentences play on this mixer channel; it is the only queue speech has.
inline constexpr int kSpeechChannel = 0;

// What the audio start-up made, shared by speech and sound for the program's life. Members are
// destroyed bottom-up, so sounds are freed before the mixer closes.
struct AudioSystem {
    std::unique_ptr<LocalVoice> local_voice;  // none when espeak-ng could not start
    std::unique_ptr<Mixer> mixer;             // none when no audio device opened: silent game
    Chunk door_sound;
    Chunk cash_sound;
    std::unique_ptr<SpeechSynthesizer> speech_service;  // the Polly client, or none
    bool polly_enabled = false;
    std::filesystem::path music_folder;
};

// The start-up steps in order, each with its log line; never throws.
std::shared_ptr<AudioSystem> start_audio(const SoundFolders& folders);

// The game's speech and sound over a started audio system.
struct AudioSeams {
    std::unique_ptr<Speech> speech;
    std::unique_ptr<Sound> sound;
};
AudioSeams make_audio_seams(std::shared_ptr<AudioSystem> system);

}  // namespace glimmerfen::audio
