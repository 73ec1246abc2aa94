#pragma once

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace glimmerfen::test {

// What the output module was given for one sentence.
struct HeardSentence {
    std::string voice;  // the voice type: "male1", "female2" ...
    int rate = 0;       // speech-dispatcher's own scale, -100 to 100
    int volume = 0;     // likewise
    std::string text;
    bool operator==(const HeardSentence&) const = default;
};

// A real speech-dispatcher private to one test: its own folder, socket and configuration, and
// one generic output module whose "speaking" appends each sentence's voice type, rate, volume
// and text to a file. The module holds every sentence until the test opens a gate, so a test can
// keep a sentence "being spoken" as long as it likes; a watchdog opens the gate after a while so
// that a caller who waits for speech cannot hang the test, and says so.
class SpeechDispatcherPeer {
  public:
    // Starts the service and waits until it answers; throws std::runtime_error (with the
    // service's own output) when it cannot.
    SpeechDispatcherPeer();
    ~SpeechDispatcherPeer();
    SpeechDispatcherPeer(const SpeechDispatcherPeer&) = delete;
    SpeechDispatcherPeer& operator=(const SpeechDispatcherPeer&) = delete;

    std::filesystem::path socket() const { return folder_ / "speechd.sock"; }
    void open_gate() const;
    bool gate_opened_by_watchdog() const { return watchdog_opened_; }

    // Waits until the module has begun speaking `count` sentences; false after a generous limit.
    bool wait_until_started(std::size_t count) const;
    std::vector<HeardSentence> heard() const;
    // Waits until at least `count` sentences have been spoken (or a generous limit passes).
    std::vector<HeardSentence> wait_for(std::size_t count) const;

    // Ends the service, as when it crashes or the player stops it.
    void kill_service();

  private:
    void write_configuration() const;
    void start_service();
    void wait_until_answering();
    std::string service_output() const;

    std::filesystem::path folder_;
    pid_t pid_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> watchdog_opened_{false};
    std::thread watchdog_;
};

}  // namespace glimmerfen::test
