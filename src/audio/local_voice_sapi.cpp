// The local voice on Windows: the system's SAPI voices, synthesised into memory as 16-bit mono
// samples so that speech plays through the game's own mixer like espeak-ng's elsewhere.
#include <windows.h>
// After windows.h.
#include <objbase.h>
#include <sapi.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/local_voice.h"
#include "rules/support/windows_text.h"

namespace glimmerfen::audio {

namespace {

constexpr int kSampleRate = 22050;
constexpr int kWordsPerMinute = 150;
constexpr USHORT kVolume = 80;  // of SAPI's 0..100
// SAPI's rate 0 speaks about 180 words a minute, and each step of its -10..10 scale is a tenth
// of the way to three times (or a third of) that.
constexpr double kWordsPerMinuteAtRateZero = 180.0;

// Defined in SAPI's own import library on Windows; written out here so that the game needs only
// the COM interfaces from the headers.
const GUID kWaveFormatEx = {
    0xc31adbae, 0x527f, 0x4ff5, {0xa2, 0x30, 0xf6, 0x2b, 0xb6, 0x1f, 0xf7, 0x0c}};
const wchar_t* const kVoicesCategory = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Speech\\Voices";

template <class Interface>
class ComPointer {
  public:
    ComPointer() = default;
    ~ComPointer() {
        if (pointer_) {
            pointer_->Release();
        }
    }
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;
    Interface* operator->() const { return pointer_; }
    Interface* get() const { return pointer_; }
    Interface** out() { return &pointer_; }
    void** out_void() { return reinterpret_cast<void**>(&pointer_); }

  private:
    Interface* pointer_ = nullptr;
};

void check(HRESULT result, const std::string& what) {
    if (FAILED(result)) {
        char code[16];
        std::snprintf(code, sizeof code, "%08lx", static_cast<unsigned long>(result));
        throw LocalVoiceError("SAPI " + what + " (error 0x" + code + ")");
    }
}

// COM is needed on each thread that speaks; a thread the toolkit already set up keeps its own
// apartment, which serves as well.
void use_com_on_this_thread() {
    HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(result) && result != RPC_E_CHANGED_MODE) {
        check(result, "could not start COM");
    }
}

std::wstring attribute(ISpObjectToken* token, const wchar_t* name) {
    ComPointer<ISpDataKey> attributes;
    if (FAILED(token->OpenKey(L"Attributes", attributes.out()))) {
        return {};
    }
    wchar_t* value = nullptr;
    if (FAILED(attributes->GetStringValue(name, &value)) || !value) {
        return {};
    }
    std::wstring text = value;
    CoTaskMemFree(value);
    return text;
}

struct InstalledVoice {
    std::string id;
    std::wstring gender;
};

std::vector<InstalledVoice> installed_voices() {
    ComPointer<ISpObjectTokenCategory> category;
    check(CoCreateInstance(CLSID_SpObjectTokenCategory, nullptr, CLSCTX_ALL,
                           IID_ISpObjectTokenCategory, category.out_void()),
          "is not available");
    check(category->SetId(kVoicesCategory, FALSE), "has no voice list");
    ComPointer<IEnumSpObjectTokens> tokens;
    check(category->EnumTokens(nullptr, nullptr, tokens.out()), "cannot list its voices");
    std::vector<InstalledVoice> voices;
    for (;;) {
        ComPointer<ISpObjectToken> token;
        if (tokens->Next(1, token.out(), nullptr) != S_OK) {
            break;
        }
        wchar_t* id = nullptr;
        if (SUCCEEDED(token->GetId(&id)) && id) {
            voices.push_back({utf8_from_utf16(id), attribute(token.get(), L"Gender")});
            CoTaskMemFree(id);
        }
    }
    return voices;
}

// The characters need a male first voice and a female second one: the first of each gender lead
// the list, the other voices follow in the system's order.
std::vector<std::string> ordered_voices(const std::vector<InstalledVoice>& installed) {
    std::vector<std::string> ordered;
    for (const wchar_t* gender : {L"Male", L"Female"}) {
        auto found = std::find_if(installed.begin(), installed.end(), [&](const auto& voice) {
            return _wcsicmp(voice.gender.c_str(), gender) == 0;
        });
        if (found != installed.end()) {
            ordered.push_back(found->id);
        }
    }
    for (const auto& voice : installed) {
        if (std::find(ordered.begin(), ordered.end(), voice.id) == ordered.end()) {
            ordered.push_back(voice.id);
        }
    }
    return ordered;
}

long sapi_rate(int words_per_minute) {
    double steps =
        10.0 * std::log(std::max(words_per_minute, 1) / kWordsPerMinuteAtRateZero) / std::log(3.0);
    return std::clamp(std::lround(steps), -10L, 10L);
}

}  // namespace

// SAPI's objects belong to the thread that made them, and speech may come from any thread: each
// sentence gets a voice object of its own, set up from these.
struct LocalVoice::Engine {
    std::string voice_id;
    long rate = sapi_rate(kWordsPerMinute);
};

double Pcm::seconds() const {
    return sample_rate > 0 ? static_cast<double>(samples.size()) / sample_rate : 0.0;
}

std::unique_ptr<LocalVoice> LocalVoice::start() {
    use_com_on_this_thread();
    auto voices = ordered_voices(installed_voices());
    if (voices.empty()) {
        throw LocalVoiceError("SAPI has no voice installed");
    }
    auto engine = std::make_unique<Engine>();
    engine->voice_id = voices.front();
    return std::unique_ptr<LocalVoice>(
        new LocalVoice(kSampleRate, std::move(voices), std::move(engine)));
}

LocalVoice::LocalVoice(int sample_rate, std::vector<std::string> voices,
                       std::unique_ptr<Engine> engine)
    : sample_rate_(sample_rate), voices_(std::move(voices)), engine_(std::move(engine)) {}

LocalVoice::~LocalVoice() = default;

void LocalVoice::select(const std::string& voice_name) {
    if (std::find(voices_.begin(), voices_.end(), voice_name) == voices_.end()) {
        throw LocalVoiceError("SAPI has no voice " + voice_name);
    }
    engine_->voice_id = voice_name;
}

void LocalVoice::set_rate(int words_per_minute) {
    engine_->rate = sapi_rate(words_per_minute);
}

Pcm LocalVoice::synthesize(std::string_view text) const {
    use_com_on_this_thread();
    ComPointer<ISpVoice> voice;
    check(CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_ISpVoice, voice.out_void()),
          "could not make a voice");
    ComPointer<ISpObjectToken> token;
    check(CoCreateInstance(CLSID_SpObjectToken, nullptr, CLSCTX_ALL, IID_ISpObjectToken,
                           token.out_void()),
          "could not name a voice");
    check(token->SetId(nullptr, utf16_from_utf8(engine_->voice_id).c_str(), FALSE),
          "has no voice " + engine_->voice_id);
    check(voice->SetVoice(token.get()), "could not choose the voice " + engine_->voice_id);
    voice->SetRate(engine_->rate);
    voice->SetVolume(kVolume);

    ComPointer<IStream> memory;
    check(CreateStreamOnHGlobal(nullptr, TRUE, memory.out()), "could not make a memory stream");
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = kSampleRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = kSampleRate * 2;
    ComPointer<ISpStream> stream;
    check(CoCreateInstance(CLSID_SpStream, nullptr, CLSCTX_ALL, IID_ISpStream, stream.out_void()),
          "could not make a sound stream");
    check(stream->SetBaseStream(memory.get(), kWaveFormatEx, &format),
          "could not write 16-bit mono sound");
    check(voice->SetOutput(stream.get(), TRUE), "could not speak into memory");
    // Plain text: markup in a player's name must not steer the voice.
    check(voice->Speak(utf16_from_utf8(text).c_str(), SPF_DEFAULT | SPF_IS_NOT_XML, nullptr),
          "could not synthesise the sentence");

    Pcm pcm;
    pcm.sample_rate = kSampleRate;
    HGLOBAL bytes = nullptr;
    STATSTG size{};
    if (SUCCEEDED(GetHGlobalFromStream(memory.get(), &bytes)) &&
        SUCCEEDED(memory->Stat(&size, STATFLAG_NONAME))) {
        const auto count = static_cast<std::size_t>(size.cbSize.QuadPart / 2);
        if (const auto* samples = static_cast<const std::int16_t*>(GlobalLock(bytes))) {
            pcm.samples.assign(samples, samples + count);
            GlobalUnlock(bytes);
        }
    }
    return pcm;
}

}  // namespace glimmerfen::audio
