#include "audio/speech_dispatcher_speech.h"

#include <libspeechd.h>
#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <ctime>

#include "audio/voices.h"
#include "rules/audio_settings.h"
#include "rules/game_state.h"

namespace glimmerfen::audio {

namespace {

constexpr const char* kClientName = "glimmerfen";
constexpr const char* kConnectionName = "speech";
// speech-dispatcher's scales for rate and volume.
constexpr int kServiceLowest = -100;
constexpr int kServiceHighest = 100;

// libspeechd writes to its socket without MSG_NOSIGNAL: a service that has gone away would end
// the whole game with SIGPIPE. The signal is held back on this thread for the call, and one that
// the call raised is taken off before the thread's mask is put back.
class SigpipeHeld {
  public:
    SigpipeHeld() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
        sigset_t pending;
        sigpending(&pending);
        pending_before_ = sigismember(&pending, SIGPIPE) == 1;
    }
    ~SigpipeHeld() {
        sigset_t pending;
        sigpending(&pending);
        if (!pending_before_ && sigismember(&pending, SIGPIPE) == 1) {
            timespec no_wait{};
            sigtimedwait(&pipe_, nullptr, &no_wait);
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;

  private:
    sigset_t pipe_{};
    sigset_t previous_{};
    bool pending_before_ = false;
};

// The narrator keeps a voice of its own; the other characters share the second voice of their
// sex, so that a quest giver never sounds like the narrator.
SPDVoiceType voice_type_for(const std::string& character) {
    const std::string player_voice = get_text("player_voice", "male");
    if (character == "narrator") {
        return player_voice == "female" ? SPD_FEMALE1 : SPD_MALE1;
    }
    return is_female_voice(service_voice_for(character, player_voice)) ? SPD_FEMALE2 : SPD_MALE2;
}

// Words per minute onto the service's scale: the normal rate is the service's 0, and espeak-ng's
// slowest and fastest rates are its ends.
int service_rate(int words_per_minute) {
    const int from_normal = words_per_minute - SPEECH_RATE_NORMAL;
    const int span = from_normal >= 0 ? SPEECH_RATE_MAX - SPEECH_RATE_NORMAL
                                      : SPEECH_RATE_NORMAL - SPEECH_RATE_MIN;
    return from_normal * kServiceHighest / span;
}

// Full volume is the service's loudest, which is also its own default.
int service_volume(int percent) {
    return kServiceLowest + percent * (kServiceHighest - kServiceLowest) / VOLUME_FULL;
}

std::string error_text(char* error) {
    std::string text = error ? error : "unknown error";
    std::free(error);
    return text;
}

}  // namespace

struct SpeechDispatcherSpeech::Connection {
    explicit Connection(SPDConnection* opened) : spd(opened) {}
    ~Connection() {
        SigpipeHeld held;
        spd_close(spd);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    SPDConnection* spd;
    // What the service was last told, so that a setting is sent only when it changes.
    std::optional<SPDVoiceType> voice_type;
    std::optional<int> rate;
    std::optional<int> volume;
};

std::unique_ptr<SpeechDispatcherSpeech> SpeechDispatcherSpeech::open(
    const std::optional<std::filesystem::path>& socket) {
    SigpipeHeld held;
    std::string socket_name = socket ? socket->string() : std::string();
    SPDConnectionAddress address{};
    address.method = SPD_METHOD_UNIX_SOCKET;
    address.unix_socket_name = socket_name.data();
    char* error = nullptr;
    const bool autospawn = !socket;
    SPDConnection* spd = spd_open2(kClientName, kConnectionName, nullptr, SPD_MODE_SINGLE,
                                   socket ? &address : nullptr, autospawn, &error);
    if (!spd) {
        throw SpeechDispatcherError("speech-dispatcher could not be reached: " + error_text(error));
    }
    std::free(error);
    return std::unique_ptr<SpeechDispatcherSpeech>(
        new SpeechDispatcherSpeech(std::make_unique<Connection>(spd)));
}

SpeechDispatcherSpeech::SpeechDispatcherSpeech(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

SpeechDispatcherSpeech::~SpeechDispatcherSpeech() = default;

void SpeechDispatcherSpeech::follow_settings() {
    const AudioSettings settings = read_audio_settings();
    Connection& connection = *connection_;
    const int rate = service_rate(settings.speech_rate);
    if (connection.rate != rate) {
        if (spd_set_voice_rate(connection.spd, rate) != 0) {
            throw SpeechDispatcherError("speech-dispatcher refused the speech rate");
        }
        connection.rate = rate;
    }
    const int volume = service_volume(settings.speech_volume);
    if (connection.volume != volume) {
        if (spd_set_volume(connection.spd, volume) != 0) {
            throw SpeechDispatcherError("speech-dispatcher refused the speech volume");
        }
        connection.volume = volume;
    }
}

void SpeechDispatcherSpeech::speak(const std::string& text, const std::string& character) {
    SigpipeHeld held;
    follow_settings();
    Connection& connection = *connection_;
    const SPDVoiceType voice_type = voice_type_for(character);
    if (connection.voice_type != voice_type) {
        if (spd_set_voice_type(connection.spd, voice_type) != 0) {
            throw SpeechDispatcherError("speech-dispatcher refused the voice");
        }
        connection.voice_type = voice_type;
    }
    // Priority "message": such sentences wait their turn. Sentences of priority "text" cut off
    // the one being spoken whenever a newer one arrives, so most of a quick run would be lost.
    if (spd_say(connection.spd, SPD_MESSAGE, text.c_str()) < 0) {
        throw SpeechDispatcherError("speech-dispatcher refused the sentence");
    }
}

void SpeechDispatcherSpeech::silence() {
    SigpipeHeld held;
    spd_cancel(connection_->spd);
}

}  // namespace glimmerfen::audio
