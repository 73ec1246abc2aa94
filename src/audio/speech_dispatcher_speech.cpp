#include "audio/speech_dispatcher_speech.h"

#include <libspeechd.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "audio/voices.h"
#include "rules/state/audio_settings.h"
#include "rules/state/game_state.h"

namespace glimmerfen::audio {

namespace {

constexpr const char* kClientName = "glimmerfen";
constexpr const char* kConnectionName = "speech";
// speech-dispatcher's scales for rate and volume.
constexpr int kServiceLowest = -100;
constexpr int kServiceHighest = 100;
// How often the sender looks whether the service has gone away while a sentence is spoken:
// speech-dispatcher sends no word of that.
constexpr auto kServiceWatch = std::chrono::milliseconds(200);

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

// libspeechd's end and cancel notices name no connection: each open speech hears them all and
// picks out its own message ids.
std::mutex& listeners_lock() {
    static std::mutex lock;
    return lock;
}
std::vector<SpeechDispatcherSpeech*>& listeners() {
    static std::vector<SpeechDispatcherSpeech*> all;
    return all;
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

    // Called on libspeechd's own thread, which must not call libspeechd back.
    static void on_message_ended(std::size_t message, std::size_t, SPDNotificationType) {
        std::lock_guard guard(listeners_lock());
        for (auto* speech : listeners()) {
            speech->message_ended(static_cast<int>(message));
        }
    }

    SPDConnection* spd;
    // What the service was last told, so that a setting is sent only when it changes.
    std::optional<int> voice_type;
    std::optional<int> rate;
    std::optional<int> volume;
};

std::unique_ptr<SpeechDispatcherSpeech> SpeechDispatcherSpeech::open(
    const std::optional<std::filesystem::path>& socket) {
    // Also the mask libspeechd's own thread is born with.
    SigpipeHeld held;
    std::string socket_name = socket ? socket->string() : std::string();
    SPDConnectionAddress address{};
    address.method = SPD_METHOD_UNIX_SOCKET;
    address.unix_socket_name = socket_name.data();
    char* error = nullptr;
    const bool autospawn = !socket;
    SPDConnection* spd = spd_open2(kClientName, kConnectionName, nullptr, SPD_MODE_THREADED,
                                   socket ? &address : nullptr, autospawn, &error);
    if (!spd) {
        throw SpeechDispatcherError("speech-dispatcher could not be reached: " + error_text(error));
    }
    std::free(error);
    auto connection = std::make_unique<Connection>(spd);
    spd->callback_end = &Connection::on_message_ended;
    spd->callback_cancel = &Connection::on_message_ended;
    if (spd_set_notification_on(spd, SPD_END) != 0 ||
        spd_set_notification_on(spd, SPD_CANCEL) != 0) {
        throw SpeechDispatcherError("speech-dispatcher refused to tell when a sentence ends");
    }
    return std::unique_ptr<SpeechDispatcherSpeech>(
        new SpeechDispatcherSpeech(std::move(connection)));
}

SpeechDispatcherSpeech::SpeechDispatcherSpeech(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {
    {
        std::lock_guard guard(listeners_lock());
        listeners().push_back(this);
    }
    sender_ = std::thread([this] { run_sender(); });
}

SpeechDispatcherSpeech::~SpeechDispatcherSpeech() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    sender_.join();
    std::lock_guard guard(listeners_lock());
    std::erase(listeners(), this);
}

SpeechDispatcherSpeech::Sentence SpeechDispatcherSpeech::prepare(
    const std::string& text, const std::string& character) const {
    const AudioSettings settings = read_audio_settings();
    return Sentence{{text, character},
                    voice_type_for(character),
                    service_rate(settings.speech_rate),
                    service_volume(settings.speech_volume)};
}

void SpeechDispatcherSpeech::speak(const std::string& text, const std::string& character) {
    Sentence sentence = prepare(text, character);
    std::unique_lock state(lock_);
    if (failure_) {
        auto unspoken = take_unspoken();
        unspoken.push_back(sentence.words);
        throw SpeechDispatcherError(*failure_, std::move(unspoken));
    }
    if (speaking_ || !waiting_.empty()) {
        waiting_.push_back(std::move(sentence));
        state.unlock();
        // Asks the service whether it is still there, so that a sentence queued behind one that
        // will never end is not kept back for ever.
        SigpipeHeld held;
        if (spd_execute_command(connection_->spd, "SET SELF PRIORITY text") != 0) {
            fail("speech-dispatcher has gone away");
            state.lock();
            throw SpeechDispatcherError(*failure_, take_unspoken());
        }
        return;
    }
    const std::uint64_t silences = begin_speaking();
    state.unlock();
    try {
        send(sentence, silences);
    } catch (const SpeechDispatcherError& failure) {
        fail(failure.what());
        state.lock();
        auto unspoken = take_unspoken();
        unspoken.insert(unspoken.begin(), sentence.words);
        throw SpeechDispatcherError(failure.what(), std::move(unspoken));
    }
}

void SpeechDispatcherSpeech::send(const Sentence& sentence, std::uint64_t silences) {
    std::lock_guard sending(send_lock_);
    {
        std::lock_guard state(lock_);
        if (silences != silences_) {
            speaking_ = false;  // silenced between leaving the queue and now
            changed_.notify_all();
            return;
        }
    }
    SigpipeHeld held;
    Connection& connection = *connection_;
    if (connection.rate != sentence.rate) {
        if (spd_set_voice_rate(connection.spd, sentence.rate) != 0) {
            throw SpeechDispatcherError("speech-dispatcher refused the speech rate");
        }
        connection.rate = sentence.rate;
    }
    if (connection.volume != sentence.volume) {
        if (spd_set_volume(connection.spd, sentence.volume) != 0) {
            throw SpeechDispatcherError("speech-dispatcher refused the speech volume");
        }
        connection.volume = sentence.volume;
    }
    if (connection.voice_type != sentence.voice_type) {
        if (spd_set_voice_type(connection.spd, static_cast<SPDVoiceType>(sentence.voice_type)) !=
            0) {
            throw SpeechDispatcherError("speech-dispatcher refused the voice");
        }
        connection.voice_type = sentence.voice_type;
    }
    const int message = spd_say(connection.spd, SPD_TEXT, sentence.words.text.c_str());
    if (message < 0) {
        throw SpeechDispatcherError("speech-dispatcher refused the sentence");
    }
    std::lock_guard state(lock_);
    if (std::erase(ended_early_, message) > 0) {
        speaking_ = false;
        changed_.notify_all();
    } else {
        in_flight_ = message;
    }
    ended_early_.clear();
}

void SpeechDispatcherSpeech::message_ended(int message) {
    std::lock_guard state(lock_);
    if (!speaking_) {
        return;
    }
    if (in_flight_ == message) {
        speaking_ = false;
        in_flight_.reset();
        changed_.notify_all();
    } else if (!in_flight_) {
        ended_early_.push_back(message);  // it ended before spd_say told its id
    }
}

void SpeechDispatcherSpeech::run_sender() {
    // A service gone away must not end the game with SIGPIPE on this thread either.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    std::unique_lock state(lock_);
    while (!stopping_) {
        changed_.wait_for(state, kServiceWatch, [this] {
            return stopping_ || (!failure_ && !speaking_ && !waiting_.empty());
        });
        if (stopping_ || failure_) {
            continue;
        }
        if (speaking_) {
            // libspeechd's own thread closes its end, and marks it closed, when it finds the
            // service gone.
            if (__atomic_load_n(&connection_->spd->socket, __ATOMIC_RELAXED) < 0) {
                failure_ = "speech-dispatcher has gone away";
                speaking_ = false;
            }
            continue;
        }
        if (waiting_.empty()) {
            continue;
        }
        Sentence next = std::move(waiting_.front());
        waiting_.pop_front();
        const std::uint64_t silences = begin_speaking();
        state.unlock();
        try {
            send(next, silences);
            state.lock();
        } catch (const SpeechDispatcherError& failure) {
            state.lock();
            waiting_.push_front(std::move(next));
            speaking_ = false;
            failure_ = failure.what();
        }
    }
}

std::uint64_t SpeechDispatcherSpeech::begin_speaking() {
    speaking_ = true;
    in_flight_.reset();
    return silences_;
}

void SpeechDispatcherSpeech::fail(const std::string& reason) {
    std::lock_guard state(lock_);
    if (!failure_) {
        failure_ = reason;
    }
    speaking_ = false;
}

std::vector<QueuedSentence> SpeechDispatcherSpeech::take_unspoken() {
    std::vector<QueuedSentence> unspoken;
    for (auto& each : waiting_) {
        unspoken.push_back(std::move(each.words));
    }
    waiting_.clear();
    return unspoken;
}

void SpeechDispatcherSpeech::silence() {
    std::lock_guard sending(send_lock_);
    {
        std::lock_guard state(lock_);
        waiting_.clear();
        ++silences_;
    }
    SigpipeHeld held;
    spd_cancel(connection_->spd);
}

}  // namespace glimmerfen::audio
