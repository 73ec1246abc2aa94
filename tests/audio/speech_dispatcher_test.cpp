// Speech through the screen reader's speech service, against a real speech-dispatcher started
// for each test.
#include <gtest/gtest.h>
#include <libspeechd.h>

#include <cstdlib>
#include <filesystem>

#include <memory>
#include <string>
#include <vector>

#include "audio/selected_speech.h"
#include "audio/speech_dispatcher_speech.h"
#include "rules/state/audio_settings.h"
#include "rules_fixture.h"
#include "speech_dispatcher_peer.h"

namespace glimmerfen::test {
namespace {

constexpr const char* kFailureLine = "Screen reader speech failed, the game voices speak instead: ";

class ScreenReaderSpeech : public RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        try {
            peer = std::make_unique<SpeechDispatcherPeer>();
        } catch (const std::exception& failure) {
            FAIL() << failure.what();
        }
    }
    void TearDown() override {
        peer.reset();
        RulesTest::TearDown();
    }

    std::unique_ptr<audio::SpeechDispatcherSpeech> open() {
        return audio::SpeechDispatcherSpeech::open(peer->socket());
    }

    // The router the game installs, with a recorder for the game voices.
    std::unique_ptr<audio::SelectedSpeech> selected(std::filesystem::path socket) {
        auto recorder = std::make_unique<SpeechRecorder>();
        game_voices = recorder.get();
        return std::make_unique<audio::SelectedSpeech>(
            std::move(recorder), [socket] { return audio::SpeechDispatcherSpeech::open(socket); });
    }

    std::vector<std::string> failure_lines() const {
        std::vector<std::string> found;
        for (const auto& line : file_lines("debug.log")) {
            if (line.find(kFailureLine) != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }

    std::unique_ptr<SpeechDispatcherPeer> peer;
    SpeechRecorder* game_voices = nullptr;
};

TEST_F(ScreenReaderSpeech, SentencesQueueInOrderWithEachCharactersVoiceAndTheCallsReturnAtOnce) {
    struct Line {
        const char* player_voice;
        const char* character;
        const char* text;
        const char* voice;
    };
    const Line lines[] = {
        {"male", "narrator", "Welcome back to the village", "male1"},
        {"male", "wizard", "I have a quest for you", "male2"},
        {"male", "fairy", "Thank you, kind adventurer", "female2"},
        {"male", "Joanna", "Your training is complete", "female2"},
        {"male", "Russell", "Prepare for a duel", "male2"},
        {"male", "someone new", "Nobody knows my voice", "male2"},
        {"female", "narrator", "You found a treasure chest", "female1"},
        {"female", "merchant", "Fine wares for sale", "male2"},
    };
    auto speech = open();
    for (const auto& line : lines) {
        game_state["player_voice"] = line.player_voice;
        speech->speak(line.text, line.character);
    }
    // The module holds the first sentence until the gate opens: every call returned while it
    // was still being spoken, and the rest were queued behind it.
    EXPECT_FALSE(peer->gate_opened_by_watchdog()) << "speak() waited for the sentence";
    EXPECT_TRUE(peer->heard().empty());

    peer->open_gate();
    auto heard = peer->wait_for(std::size(lines));
    ASSERT_EQ(heard.size(), std::size(lines));
    for (std::size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].text, lines[i].text);
        EXPECT_EQ(heard[i].voice, lines[i].voice) << lines[i].text;
    }
}

TEST_F(ScreenReaderSpeech, RateAndVolumeFollowTheStoredSettings) {
    struct Case {
        Json rate;
        Json volume;
        int heard_rate;
        int heard_volume;
    };
    const Case cases[] = {
        {nullptr, nullptr, 0, 100},  // a record without them: the service's normal rate, full
        {450, 50, 100, 0},          {80, 0, -100, -100},    {300, 75, 50, 50},
        {115, 100, -50, 100},       {9000, -20, 100, -100},  // out of range: clamped
    };
    auto speech = open();
    peer->open_gate();
    for (const auto& each : cases) {
        game_state["speech_rate"] = each.rate;
        game_state["speech_volume"] = each.volume;
        speech->speak("Status report", "narrator");
    }
    auto heard = peer->wait_for(std::size(cases));
    ASSERT_EQ(heard.size(), std::size(cases));
    for (std::size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].rate, cases[i].heard_rate) << "case " << i;
        EXPECT_EQ(heard[i].volume, cases[i].heard_volume) << "case " << i;
    }
}

TEST_F(ScreenReaderSpeech, SilenceStopsTheSentenceBeingSpokenAndThoseWaiting) {
    auto speech = open();
    speech->speak("A long welcome that the player cuts short", "narrator");
    speech->speak("More of the welcome", "narrator");
    // The player hears the first sentence when the silence key is pressed.
    ASSERT_TRUE(peer->wait_until_started(1));
    speech->silence();
    speech->speak("The next thing that happens", "fairy");
    peer->open_gate();
    auto heard = peer->wait_for(1);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front().text, "The next thing that happens");
    // Nothing of the silenced sentences comes after it either.
    speech->speak("Later still", "narrator");
    heard = peer->wait_for(2);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard.back().text, "Later still");
}

TEST_F(ScreenReaderSpeech, TheChosenPathIsReadAtEverySentence) {
    auto speech = selected(peer->socket());
    peer->open_gate();
    speech->speak("Spoken by the game", "narrator");  // no setting: game voices
    game_state["speech_output"] = SPEECH_OUTPUT_SCREEN_READER;
    speech->speak("Spoken by the screen reader", "narrator");
    game_state["speech_output"] = SPEECH_OUTPUT_GAME_VOICES;
    speech->speak("The game again", "wizard");

    EXPECT_EQ(game_voices->texts(),
              (std::vector<std::string>{"Spoken by the game", "The game again"}));
    auto heard = peer->wait_for(1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].text, "Spoken by the screen reader");
    EXPECT_TRUE(failure_lines().empty());
}

TEST_F(ScreenReaderSpeech, WhenNobodyServesTheAddressTheGameVoicesSpeakWithOneLogLine) {
    auto speech = selected(peer->socket().parent_path() / "nobody.sock");
    game_state["speech_output"] = SPEECH_OUTPUT_SCREEN_READER;
    speech->speak("First", "narrator");
    speech->speak("Second", "fairy");
    speech->speak("Third", "narrator");

    EXPECT_EQ(game_voices->lines,
              (std::vector<SpokenLine>{
                  {"First", "narrator"}, {"Second", "fairy"}, {"Third", "narrator"}}));
    EXPECT_EQ(failure_lines().size(), 1u);

    // Saving the settings again tries the service once more.
    speech->apply_settings();
    speech->speak("Fourth", "narrator");
    EXPECT_EQ(game_voices->texts().back(), "Fourth");
    EXPECT_EQ(failure_lines().size(), 2u);
}

TEST_F(ScreenReaderSpeech, WhenTheServiceGoesAwayTheFailedSentenceAndTheRestReachTheGameVoices) {
    auto speech = selected(peer->socket());
    game_state["speech_output"] = SPEECH_OUTPUT_SCREEN_READER;
    speech->speak("Heard by the screen reader", "narrator");
    ASSERT_TRUE(peer->wait_until_started(1));
    speech->speak("Waiting behind it", "fairy");

    peer->kill_service();
    speech->speak("After the service ended", "narrator");
    speech->speak("And one more", "merchant");
    // The sentence still queued in the game when the service ended is spoken too, in its place.
    EXPECT_EQ(game_voices->lines, (std::vector<SpokenLine>{{"Waiting behind it", "fairy"},
                                                           {"After the service ended", "narrator"},
                                                           {"And one more", "merchant"}}));
    EXPECT_EQ(failure_lines().size(), 1u);
}

// What the screen reader does with a key press: speaks its answer at its own priority.
class ScreenReaderClient {
  public:
    explicit ScreenReaderClient(const std::filesystem::path& socket) {
        std::string name = socket.string();
        SPDConnectionAddress address{};
        address.method = SPD_METHOD_UNIX_SOCKET;
        address.unix_socket_name = name.data();
        char* error = nullptr;
        spd_ = spd_open2("reader", "main", nullptr, SPD_MODE_SINGLE, &address, 0, &error);
        std::free(error);
    }
    ~ScreenReaderClient() {
        if (spd_) {
            spd_close(spd_);
        }
    }
    ScreenReaderClient(const ScreenReaderClient&) = delete;
    ScreenReaderClient& operator=(const ScreenReaderClient&) = delete;
    bool answer(const std::string& text) {
        return spd_ && spd_say(spd_, SPD_MESSAGE, text.c_str()) >= 0;
    }

  private:
    SPDConnection* spd_ = nullptr;
};

TEST_F(ScreenReaderSpeech, TheScreenReadersAnswerCutsInAndTheGameGoesOnAfterIt) {
    auto speech = open();
    speech->speak("A long story the game is telling", "narrator");
    speech->speak("What the game says next", "wizard");
    ASSERT_TRUE(peer->wait_until_started(1));

    // The player presses an arrow key while the game talks: the answer starts at once, with
    // the game's sentence still "being spoken" as far as the game knows.
    ScreenReaderClient reader(peer->socket());
    ASSERT_TRUE(reader.answer("Quest Enhancer, row 2 of 5"));
    ASSERT_TRUE(peer->wait_until_started(2));
    EXPECT_FALSE(peer->gate_opened_by_watchdog()) << "the answer waited for the game's sentence";

    peer->open_gate();
    auto heard = peer->wait_for(2);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].text, "Quest Enhancer, row 2 of 5");
    // The cut sentence is not said again (the speech history has it); the next one follows.
    EXPECT_EQ(heard[1].text, "What the game says next");
    EXPECT_EQ(heard[1].voice, "male2");
}

TEST_F(ScreenReaderSpeech, SavingTheSettingsOpensTheServiceAtOnceAndLogsAFailureThen) {
    auto speech = selected(peer->socket().parent_path() / "nobody.sock");
    game_state["speech_output"] = SPEECH_OUTPUT_SCREEN_READER;
    speech->apply_settings();
    EXPECT_EQ(failure_lines().size(), 1u);
    EXPECT_TRUE(game_voices->lines.empty());
}

}  // namespace
}  // namespace glimmerfen::test
