#pragma once

#include <string>

#include "audio/local_voice.h"

namespace glimmerfen::audio {

// The samples as a complete RIFF/WAVE file (44-byte header, 16-bit mono PCM), so the mixer can
// decode them like any other sound.
std::string wav_from_pcm(const Pcm& pcm);

}  // namespace glimmerfen::audio
