#pragma once

#include <memory>

#include "audio/audio_system.h"
#include "rules/support/background_task.h"

namespace glimmerfen::audio {

// The audio coming up on a thread of its own while the first window shows (the local voice, the
// mixer and its sounds). Until it is up, the speech and sound seams hold what the game asks of
// them (PendingSpeech, PendingSound); once the main thread takes the audio up, the real ones are
// installed and what waited is spoken and played. Destroying it before then waits for the thread
// and lets the audio go.
class AudioStartup {
  public:
    using Start = BackgroundTask<std::shared_ptr<AudioSystem>>::Work;
    using MakeSeams = std::function<AudioSeams(std::shared_ptr<AudioSystem>)>;

    // Installs the waiting seams now and runs `start` on a thread of its own; `make_seams` makes
    // the real ones on the main thread.
    AudioStartup(Start start, MakeSeams make_seams, PostToMainThread post);
    // The game's audio from the default folders.
    explicit AudioStartup(PostToMainThread post);

    // Starts the thread (once); the seams wait until the audio is up either way.
    void begin() { task_.start(); }
    bool ready() const { return task_.delivered(); }

  private:
    static void take_up(const MakeSeams& make_seams, std::shared_ptr<AudioSystem> system);

    BackgroundTask<std::shared_ptr<AudioSystem>> task_;
};

}  // namespace glimmerfen::audio
