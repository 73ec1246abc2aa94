#include "audio/local_voice.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <cstring>
#include <string>

namespace glimmerfen::audio {

namespace {

// The engine's settings in espeak-ng's own terms. Rate: espeak counts words per minute, as the
// rate of 150 means. Volume: espeak's scale runs 0..200 with 100 as its normal loudness, so a
// volume of 0.8 of normal is 80.
constexpr int kWordsPerMinute = 150;
constexpr int kVolume = 80;

// espeak-ng's English voices are all male; its female voices are variants laid over a voice.
// The characters need a male first voice and a female second voice, so the list starts with
// American English under the "m3" and "f3" variants, then the other English voices follow in
// espeak's order. MBROLA voices ("mb/") need data files Debian does not install: selecting one
// fails, so they are left out.
constexpr const char* kPreferredVoice = "gmw/en-US";
constexpr const char* kMaleVariant = "m3";
constexpr const char* kFemaleVariant = "f3";

void check(espeak_ng_STATUS status, const std::string& what) {
    if (status != ENS_OK) {
        char reason[512] = {};
        espeak_ng_GetStatusCodeMessage(status, reason, sizeof reason);
        throw LocalVoiceError(what + ": " + reason);
    }
}

int collect_samples(short* wav, int count, espeak_EVENT* events) {
    auto* pcm = static_cast<std::vector<std::int16_t>*>(events->user_data);
    if (wav && count > 0 && pcm) {
        pcm->insert(pcm->end(), wav, wav + count);
    }
    return 0;
}

bool is_english(const espeak_VOICE& voice) {
    // languages: a priority byte, then a zero-terminated language name (more may follow).
    return voice.languages && std::strncmp(voice.languages + 1, "en", 2) == 0;
}

bool is_mbrola(const espeak_VOICE& voice) {
    return voice.identifier && std::strncmp(voice.identifier, "mb/", 3) == 0;
}

std::vector<std::string> english_voices() {
    std::vector<std::string> voices;
    for (const espeak_VOICE** voice = espeak_ListVoices(nullptr); voice && *voice; ++voice) {
        if (is_english(**voice) && !is_mbrola(**voice) && (*voice)->identifier) {
            voices.emplace_back((*voice)->identifier);
        }
    }
    return voices;
}

bool has_variant(const std::string& name) {
    espeak_VOICE wanted{};
    wanted.languages = "variant";
    std::string identifier = "!v/" + name;
    for (const espeak_VOICE** voice = espeak_ListVoices(&wanted); voice && *voice; ++voice) {
        if ((*voice)->identifier && identifier == (*voice)->identifier) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> ordered_voices() {
    std::vector<std::string> english = english_voices();
    if (english.empty()) {
        return {};
    }
    std::string base = english.front();
    for (const auto& voice : english) {
        if (voice == kPreferredVoice) {
            base = voice;
        }
    }
    std::vector<std::string> ordered;
    ordered.push_back(has_variant(kMaleVariant) ? base + "+" + kMaleVariant : base);
    if (has_variant(kFemaleVariant)) {
        ordered.push_back(base + "+" + kFemaleVariant);
    }
    for (const auto& voice : english) {
        if (voice != base) {
            ordered.push_back(voice);
        }
    }
    return ordered;
}

}  // namespace

struct LocalVoice::Engine {};

double Pcm::seconds() const {
    return sample_rate > 0 ? static_cast<double>(samples.size()) / sample_rate : 0.0;
}

std::unique_ptr<LocalVoice> LocalVoice::start() {
    espeak_ng_InitializePath(nullptr);  // $ESPEAK_DATA_PATH, else the installed data
    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS status = espeak_ng_Initialize(&context);
    espeak_ng_ClearErrorContext(&context);
    check(status, "espeak-ng could not load its data");
    check(espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr),
          "espeak-ng could not prepare its output");
    espeak_SetSynthCallback(collect_samples);
    check(espeak_ng_SetParameter(espeakRATE, kWordsPerMinute, 0), "espeak-ng refused the rate");
    check(espeak_ng_SetParameter(espeakVOLUME, kVolume, 0), "espeak-ng refused the volume");
    auto voices = ordered_voices();
    if (!voices.empty()) {
        check(espeak_ng_SetVoiceByName(voices.front().c_str()),
              "espeak-ng could not choose a voice");
    }
    return std::unique_ptr<LocalVoice>(
        new LocalVoice(espeak_ng_GetSampleRate(), std::move(voices)));
}

LocalVoice::LocalVoice(int sample_rate, std::vector<std::string> voices,
                       std::unique_ptr<Engine> engine)
    : sample_rate_(sample_rate), voices_(std::move(voices)), engine_(std::move(engine)) {}

// espeak-ng is never terminated: it lives as long as the program, and espeak-ng 1.51 hangs in a
// second espeak_Terminate when it has been started again after a first.
LocalVoice::~LocalVoice() = default;

void LocalVoice::select(const std::string& voice_name) {
    check(espeak_ng_SetVoiceByName(voice_name.c_str()), "espeak-ng has no voice " + voice_name);
}

void LocalVoice::set_rate(int words_per_minute) {
    check(espeak_ng_SetParameter(espeakRATE, words_per_minute, 0), "espeak-ng refused the rate");
}

Pcm LocalVoice::synthesize(std::string_view text) const {
    Pcm pcm;
    pcm.sample_rate = sample_rate_;
    std::string terminated(text);
    check(espeak_ng_Synthesize(terminated.c_str(), terminated.size() + 1, 0, POS_CHARACTER, 0,
                               espeakCHARS_UTF8, nullptr, &pcm.samples),
          "espeak-ng could not synthesise the sentence");
    return pcm;
}

}  // namespace glimmerfen::audio
