#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace glimmerfen {

struct SpokenSentence {
    double time_seconds;  // when it was spoken, seconds since the Unix epoch
    std::string character;
    std::string text;
};

// The last sentences spoken, oldest first, and the place the history keys have walked to. A new
// sentence puts the place back on the newest, so stepping back always starts from what was just
// said.
class SpeechHistory {
  public:
    static constexpr std::size_t CAPACITY = 50;

    void record(SpokenSentence sentence);
    void clear();
    const std::deque<SpokenSentence>& sentences() const { return sentences_; }

    // Each moves the place and returns the sentence there, or nullptr while nothing was said.
    // The place stops at either end rather than wrapping round.
    const SpokenSentence* step_back();
    const SpokenSentence* step_forward();
    const SpokenSentence* newest();

  private:
    std::deque<SpokenSentence> sentences_;
    std::size_t place_ = 0;
};

// Every sentence given to `speak_as_character`, whichever voice spoke it.
SpeechHistory& speech_history();

// The history keys of the main window. Each speaks the sentence it lands on again through the
// installed voice without recording it once more: a repeat that became the newest sentence would
// move the very place the player is walking from.
void speak_previous_sentence();
void speak_next_sentence();
void repeat_newest_sentence();

}  // namespace glimmerfen
