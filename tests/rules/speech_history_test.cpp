#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/seams/speech.h"
#include "rules/seams/speech_history.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

using SpeechHistoryTest = test::RulesTest;
using Texts = std::vector<std::string>;

// Reduces the history to its texts, oldest first, so that it can be compared as a whole.
Texts history_texts() {
    Texts texts;
    for (const auto& sentence : speech_history().sentences()) {
        texts.push_back(sentence.text);
    }
    return texts;
}

TEST_F(SpeechHistoryTest, KeepsTheLastFiftySentencesWithTimeAndCharacter) {
    speak_as_character("The fairy waves.", "fairy");
    ASSERT_EQ(speech_history().sentences().size(), 1u);
    const auto& first = speech_history().sentences().front();
    EXPECT_EQ(first.text, "The fairy waves.");
    EXPECT_EQ(first.character, "fairy");
    EXPECT_DOUBLE_EQ(first.time_seconds, clock->seconds);

    // The fairy's sentence was the first, so numbering from 2 makes "Sentence 51" the 51st spoken
    // and leaves 2 to 51 as the fifty kept.
    for (int i = 2; i <= 51; ++i) {
        speak_as_character("Sentence " + std::to_string(i));
    }
    auto texts = history_texts();
    ASSERT_EQ(texts.size(), 50u);
    EXPECT_EQ(texts.front(), "Sentence 2") << "the 51st sentence pushes out the oldest";
    EXPECT_EQ(texts.back(), "Sentence 51");
}

// What each history key speaks, step by step, from a history of three sentences.
TEST_F(SpeechHistoryTest, KeysWalkTheHistoryAndStopAtEitherEnd) {
    speak_as_character("one", "wizard");
    speak_as_character("two", "fairy");
    speak_as_character("three", "merchant");
    speech->lines.clear();

    struct Step {
        void (*key)();
        test::SpokenLine spoken;
    };
    // The walk starts on the newest sentence, which was just heard, so the first step back speaks
    // "two" and not "three". Replays keep the character who first spoke the line.
    const Step steps[] = {
        {speak_previous_sentence, {"two", "fairy"}},
        {speak_previous_sentence, {"one", "wizard"}},
        {speak_previous_sentence, {"one", "wizard"}},  // the oldest stays
        {speak_next_sentence, {"two", "fairy"}},
        {speak_next_sentence, {"three", "merchant"}},
        {speak_next_sentence, {"three", "merchant"}},  // the newest stays
        {speak_previous_sentence, {"two", "fairy"}},
        {repeat_newest_sentence, {"three", "merchant"}},
        {speak_previous_sentence, {"two", "fairy"}},  // repeating went back to the newest
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        steps[i].key();
        // A key press speaks exactly one line, also at either end, where the same sentence is
        // repeated instead of silence.
        ASSERT_EQ(speech->lines.size(), i + 1);
        EXPECT_EQ(speech->lines.back(), steps[i].spoken) << "step " << i;
    }
    EXPECT_EQ(history_texts(), (Texts{"one", "two", "three"})) << "repeats are not recorded";
}

TEST_F(SpeechHistoryTest, ANewSentenceStartsTheWalkBackFromItself) {
    speak_as_character("one");
    speak_as_character("two");
    // These two steps leave the walk on "one". If the new sentence did not move it to the newest,
    // the later step back would speak "one" again instead of "two".
    speak_previous_sentence();
    speak_previous_sentence();
    speak_as_character("three");
    speech->lines.clear();
    speak_previous_sentence();
    EXPECT_EQ(speech->texts(), Texts{"two"});
}

TEST_F(SpeechHistoryTest, KeysBeforeAnythingWasSaidTellSoWithoutRecordingIt) {
    speak_previous_sentence();
    speak_next_sentence();
    repeat_newest_sentence();
    // The notice is spoken but kept out of the history; otherwise the second key would find it
    // there as a sentence to repeat.
    EXPECT_EQ(speech->texts(), Texts(3, "Nothing has been said yet."));
    EXPECT_TRUE(speech_history().sentences().empty());
}

}  // namespace
}  // namespace glimmerfen
