/*
 * Keeps the latest spoken sentences in a queue with one cursor, and replays the sentence the
 * cursor lands on. The key functions move the cursor through the single shared history and pass
 * the result to one helper, which speaks a fixed line when nothing is held. Recording and clearing
 * reset the same cursor.
 */
#include "rules/seams/speech_history.h"

#include "rules/seams/speech.h"

namespace glimmerfen {

namespace {

constexpr const char* NOTHING_SAID = "Nothing has been said yet.";

void speak_again_or_tell(const SpokenSentence* found) {
    if (found) {
        // A copy: the history may move while the voice speaks.
        SpokenSentence sentence = *found;
        speak_again(sentence.text, sentence.character);
    } else {
        speak_again(NOTHING_SAID, "narrator");
    }
}

}  // namespace

void SpeechHistory::record(SpokenSentence sentence) {
    sentences_.push_back(std::move(sentence));
    if (sentences_.size() > CAPACITY) {
        sentences_.pop_front();
    }
    // The push above leaves at least one entry, so the subtraction cannot wrap; a 51st sentence
    // still gives place 49.
    place_ = sentences_.size() - 1;
}

void SpeechHistory::clear() {
    sentences_.clear();
    place_ = 0;
}

const SpokenSentence* SpeechHistory::step_back() {
    if (sentences_.empty()) {
        return nullptr;
    }
    // With three sentences held, the first step goes from place 2 to 1.
    if (place_ > 0) {
        --place_;
    }
    return &sentences_[place_];
}

const SpokenSentence* SpeechHistory::step_forward() {
    if (sentences_.empty()) {
        return nullptr;
    }
    if (place_ + 1 < sentences_.size()) {
        ++place_;
    }
    return &sentences_[place_];
}

const SpokenSentence* SpeechHistory::newest() {
    if (sentences_.empty()) {
        return nullptr;
    }
    place_ = sentences_.size() - 1;
    return &sentences_.back();
}

SpeechHistory& speech_history() {
    static SpeechHistory history;
    return history;
}

void speak_previous_sentence() {
    speak_again_or_tell(speech_history().step_back());
}

void speak_next_sentence() {
    speak_again_or_tell(speech_history().step_forward());
}

void repeat_newest_sentence() {
    speak_again_or_tell(speech_history().newest());
}

}  // namespace glimmerfen
