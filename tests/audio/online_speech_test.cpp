// Speech from the speech service: a local stand-in that checks each request's signature on its
// own answers with a 0.8 s tone.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <memory>

#include "audio/speech_service_settings.h"
#include "audio_fixture.h"
#include "speech_service_peer.h"

namespace glimmerfen::test {
namespace {

class OnlineSpeech : public AudioTest {
  protected:
    // One peer serves the whole suite, so whatever a test leaves in it would reach the next one
    // without the reset in SetUp().
    static void SetUpTestSuite() { peer = new SpeechServicePeer(); }
    static void TearDownTestSuite() {
        delete peer;
        peer = nullptr;
    }

    void SetUp() override {
        AudioTest::SetUp();
        // An assertion, not an expectation: without a running peer there is no address to put into
        // the config.
        ASSERT_TRUE(peer->error().empty()) << peer->error();
        // The exact request counts in the tests depend on starting from an empty list.
        peer->reset();
    }

    // The peer checks signatures against kSecret, so passing any other secret gives a well-formed
    // config whose requests are refused.
    void write_peer_config(const std::string& secret = SpeechServicePeer::kSecret) {
        write_config(nlohmann::json{{"aws_access_key_id", SpeechServicePeer::kAccessKey},
                                    {"aws_secret_access_key", secret},
                                    {"aws_region", SpeechServicePeer::kRegion},
                                    {"speech_service_url", peer->url()}}
                         .dump());
    }

    // An empty result stands for "nothing accepted yet" as well as for a request without a
    // VoiceId, and it matches no row's voice.
    std::string last_voice() const {
        auto requests = peer->requests();
        return requests.empty() ? "" : requests.back().value("VoiceId", "");
    }

    // Looks at the music volume whenever the game synthesises or waits.
    void watch_music_volume() {
        // Call this after start_audio(): it moves the existing synthesizer into the observer,
        // which passes the work on. The peer therefore still gets real requests while the volume
        // is noted at each synthesis.
        system->speech_service = std::make_unique<ObservedSynthesizer>(
            std::move(system->speech_service),
            [this] { volumes_at_synthesis.push_back(system->mixer->music_volume()); });
        // The waits between sentences go through the clock, so this hook sees the music volume
        // during the steps that wait for the channel.
        observed_clock->on_pause = [this] {
            volumes_while_waiting.push_back(system->mixer->music_volume());
        };
    }

    void expect_credentials_kept_secret(const std::string& text) const {
        EXPECT_EQ(text.find(SpeechServicePeer::kSecret), std::string::npos) << text;
        EXPECT_EQ(text.find(SpeechServicePeer::kAccessKey), std::string::npos) << text;
    }

    static SpeechServicePeer* peer;
    std::vector<double> volumes_at_synthesis;
    std::vector<double> volumes_while_waiting;
};

SpeechServicePeer* OnlineSpeech::peer = nullptr;

struct VoiceRow {
    const char* character;
    const char* player_voice;
    const char* voice_id;
};

TEST_F(OnlineSpeech, EachCharacterGetsItsVoice) {
    write_peer_config();
    start_audio();
    // Only the narrator follows player_voice. The merchant keeps Brian even with "female", a
    // character named like a voice (Joanna, Kimberly) gets that voice, and an unknown name such as
    // Old Hermit gets Matthew.
    const VoiceRow rows[] = {
        {"narrator", "female", "Salli"},  {"narrator", "male", "Matthew"},
        {"merchant", "female", "Brian"},  {"wizard", "male", "Justin"},
        {"fairy", "male", "Amy"},         {"Joanna", "male", "Joanna"},
        {"Kimberly", "male", "Kimberly"}, {"Old Hermit", "female", "Matthew"},
    };
    for (const auto& row : rows) {
        game_state["player_voice"] = row.player_voice;
        speak_as_character("Hello there.", row.character);
        EXPECT_EQ(last_voice(), row.voice_id) << row.character << " / " << row.player_voice;
    }
    // Eight rows must leave eight accepted requests. A sentence spoken locally would lower the
    // count, and one asked for twice would raise it.
    EXPECT_EQ(peer->requests().size(), std::size(rows)) << "no sentence fell back";
}

TEST_F(OnlineSpeech, NarratorDefaultsToMaleVoiceAndStandardEngine) {
    write_peer_config();
    start_audio();
    // Neither a character, a player_voice nor use_neural_voices is set here, so this request shows
    // all three defaults. The next two turn the neural setting on and off again, which shows that
    // it is read for each sentence.
    speak_as_character("Welcome back.");
    game_state["use_neural_voices"] = true;
    speak_as_character("Welcome back.", "wizard");
    game_state["use_neural_voices"] = false;
    speak_as_character("Welcome back.", "fairy");

    auto requests = peer->requests();
    ASSERT_EQ(requests.size(), 3u);
    // The whole object is compared, so an extra or missing field fails the test as well as a wrong
    // value.
    EXPECT_EQ(requests[0], (nlohmann::json{{"Text", "Welcome back."},
                                           {"VoiceId", "Matthew"},
                                           {"Engine", "standard"},
                                           {"OutputFormat", "mp3"},
                                           {"contentType", "application/json"}}));
    EXPECT_EQ(requests[1]["Engine"], "neural");
    EXPECT_EQ(requests[2]["Engine"], "standard");
}

TEST_F(OnlineSpeech, SentencesStartInCallOrderEachAfterTheOneBefore) {
    // Playback has to take its real 0.8 s here, or there would be nothing for the second sentence
    // to wait for.
    use_real_time_driver();
    write_peer_config();
    start_audio();

    speak_as_character("First sentence.", "narrator");
    // Returns once the sentence has started, not when it has ended.
    EXPECT_TRUE(Mix_Playing(audio::kSpeechChannel));
    // The channel was free, so the first sentence had no reason to pause.
    EXPECT_TRUE(observed_clock->pauses.empty());

    speak_as_character("Second sentence.", "wizard");
    // The second was fetched while the first played, then waited in 0.1 s steps for it to end.
    EXPECT_GE(observed_clock->pauses.size(), 3u);
    // The tone fills at most about eight steps of 0.1 s. The lower bound of three leaves room for
    // the part of the tone that passes while the second sentence is fetched.
    for (double step : observed_clock->pauses) {
        EXPECT_DOUBLE_EQ(step, 0.1);
    }
    // One ending and a channel still playing together mean that the first tone ran out and the
    // second took its place.
    EXPECT_EQ(speech_channel_endings, 1);
    EXPECT_TRUE(Mix_Playing(audio::kSpeechChannel));

    auto requests = peer->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["Text"], "First sentence.");
    EXPECT_EQ(requests[1]["Text"], "Second sentence.");
}

TEST_F(OnlineSpeech, MusicIsLoweredUntilTheSentenceStarts) {
    use_real_time_driver();
    write_peer_config();
    start_audio();
    watch_music_volume();
    // A value other than full volume shows that the level from before the sentence comes back, not
    // a fixed one.
    system->mixer->set_music_volume(0.6);

    speak_as_character("First sentence.");
    EXPECT_NEAR(system->mixer->music_volume(), 0.6, 0.01);
    speak_as_character("Second sentence.");
    EXPECT_NEAR(system->mixer->music_volume(), 0.6, 0.01);

    ASSERT_EQ(volumes_at_synthesis.size(), 2u);
    // Only the second sentence has to wait. Without this check the loop over the waiting volumes
    // would pass on an empty list.
    ASSERT_FALSE(volumes_while_waiting.empty());
    for (double volume : volumes_at_synthesis) {
        EXPECT_NEAR(volume, 0.2, 0.01);
    }
    for (double volume : volumes_while_waiting) {
        EXPECT_NEAR(volume, 0.2, 0.01);
    }
}

// One way for the service to fail, and what it must leave in the log and at the peer.
struct FailureRow {
    const char* name;
    std::string secret;
    // What the peer is told to do with a correctly signed request; the empty object leaves it
    // answering normally.
    nlohmann::json mode;
    const char* logged_error;
    std::size_t accepted_requests;  // the stand-in keeps only correctly signed ones
};

TEST_F(OnlineSpeech, FailedSynthesisRaisesMusicToFullAndSpeaksLocally) {
    // The two rows fail at different points. A wrong secret is refused at the signature check, so
    // the peer keeps 0 requests; the second is signed correctly and kept, then answered with 500,
    // so it keeps 1.
    const FailureRow rows[] = {
        {"wrong secret", "not-the-secret", nlohmann::json::object(),
         "Polly TTS error: speech service answered HTTP 403: The request signature we calculated "
         "does not match: signature does not match",
         0},
        {"service failure",
         SpeechServicePeer::kSecret,
         {{"status", 500}},
         "Polly TTS error: speech service answered HTTP 500: Service unavailable for testing",
         1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        peer->reset();
        // Set in every row, the empty mode too, so that no row depends on the mode of another.
        peer->set_mode(row.mode);
        write_peer_config(row.secret);
        // Removed before the audio starts, so the messages found below belong to this row.
        std::filesystem::remove(work_dir() / "debug.log");
        start_audio();
        system->mixer->set_music_volume(0.6);

        // The meter runs on across the rows, so only the difference tells what this sentence
        // added.
        double heard_before = meter.loud_seconds();
        speak_as_character("The merchant has new wares for you today.", "merchant");

        EXPECT_EQ(peer->requests().size(), row.accepted_requests);
        EXPECT_TRUE(logged(row.logged_error)) << whole_log();
        // Unlike a sentence from the service, which brings the music back to 0.6, a failed one
        // leaves it at full volume.
        EXPECT_NEAR(system->mixer->music_volume(), 1.0, 0.001);
        // Spoken by the local engine: heard in full before the call returned.
        EXPECT_FALSE(Mix_Playing(audio::kSpeechChannel));
        // More than the 0.8 s tone could give, so the sound must come from the local voice.
        EXPECT_GT(meter.loud_seconds() - heard_before, 1.0);
        expect_credentials_kept_secret(whole_log());
        // The next row writes another secret, and it takes a fresh start_audio() to pick that up.
        stop_audio();
    }
}

// The voice is chosen before anything is sent. An unknown player_voice thus ends in the same
// fallback as a service error, but with no request at the peer.
TEST_F(OnlineSpeech, UnknownPlayerVoiceFallsBackLocallyWithoutAskingTheService) {
    write_peer_config();
    start_audio();
    game_state["player_voice"] = "robot";
    speak_as_character("Hello.");
    EXPECT_TRUE(peer->requests().empty());
    EXPECT_TRUE(logged("Polly TTS error: no narrator voice for player_voice 'robot'"));
    EXPECT_NEAR(system->mixer->music_volume(), 1.0, 0.001);
}

TEST_F(OnlineSpeech, UnreachableServiceFallsBackWithoutRevealingCredentials) {
    // The address points at a local port where no server is expected. There is no aws_region
    // either, and the sentence still gets as far as the request, as the logged message shows.
    write_config(nlohmann::json{{"aws_access_key_id", SpeechServicePeer::kAccessKey},
                                {"aws_secret_access_key", SpeechServicePeer::kSecret},
                                {"speech_service_url", "http://127.0.0.1:1"}}
                     .dump());
    start_audio();
    // Capturing starts after the setup, so it covers what the failing sentence itself prints; the
    // log file covers the rest.
    testing::internal::CaptureStdout();
    speak_as_character("Hello.");
    std::string printed = testing::internal::GetCapturedStdout();
    auto messages = log_messages();
    ASSERT_FALSE(messages.empty());
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The reason after the prefix is left open.
    EXPECT_EQ(messages.back().rfind("Polly TTS error: speech request failed: ", 0), 0u)
        << messages.back();
    expect_credentials_kept_secret(whole_log() + printed);
}

TEST_F(OnlineSpeech, EnvironmentSettingWinsOverConfiguredEndpoint) {
    write_config(nlohmann::json{{"aws_access_key_id", SpeechServicePeer::kAccessKey},
                                {"aws_secret_access_key", SpeechServicePeer::kSecret},
                                {"aws_region", SpeechServicePeer::kRegion},
                                {"speech_service_url", "http://127.0.0.1:1"}}
                     .dump());
    // The trailing slash is deliberate input: the request must reach the peer with it too. The
    // variable is gone again before the sentence is spoken, so the address has to be taken during
    // start_audio().
    setenv("SPEECH_SERVICE_URL", (peer->url() + "/").c_str(), 1);
    start_audio();
    unsetenv("SPEECH_SERVICE_URL");
    speak_as_character("Hello.");
    // The configured address leads elsewhere, so a request at the peer can only come from the
    // environment setting.
    EXPECT_EQ(peer->requests().size(), 1u);
    EXPECT_FALSE(logged("Polly TTS error"));
}

struct ConfigRow {
    const char* name;
    const char* config;       // nullptr: no config.json at all
    const char* setup_error;  // nullptr: nothing logged
};

TEST_F(OnlineSpeech, WithoutUsableConfigOnlyTheLocalEngineSpeaks) {
    // Missing or empty credentials count as "not set up" and log nothing, while a file that cannot
    // be read as intended logs one setup error. The fourth row lacks its closing quote and brace.
    // Two rows carry "s3cr3t" so that the log can be searched for it.
    const ConfigRow rows[] = {
        {"no file", nullptr, nullptr},
        {"no secret", R"({"aws_access_key_id": "AKIDGLIMMERFENTEST01"})", nullptr},
        {"empty key", R"({"aws_access_key_id": "", "aws_secret_access_key": "s3cr3t-in-file"})",
         nullptr},
        {"not JSON",
         R"({"aws_access_key_id": "AKIDGLIMMERFENTEST01", "aws_secret_access_key": "s3cr3t-in-file)",
         "Polly setup error: config.json is not a JSON object"},
        {"secret not a text",
         R"({"aws_access_key_id": "AKIDGLIMMERFENTEST01", "aws_secret_access_key": 42})",
         "Polly setup error: config.json: aws_secret_access_key is not a text"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Both files outlive a row: an old config would spoil "no file", and old messages would
        // spoil the exact comparison of the log.
        std::filesystem::remove(work_dir() / "config.json");
        std::filesystem::remove(work_dir() / "debug.log");
        if (row.config) {
            write_config(row.config);
        }
        // With a working address at hand, the credentials are all that is missing, and any request
        // sent by mistake would be counted by the peer.
        setenv("SPEECH_SERVICE_URL", peer->url().c_str(), 1);
        start_audio();
        unsetenv("SPEECH_SERVICE_URL");
        EXPECT_FALSE(system->polly_enabled);

        speak_as_character("Only the local voice speaks.");
        EXPECT_FALSE(Mix_Playing(audio::kSpeechChannel));
        EXPECT_TRUE(peer->requests().empty());
        std::vector<std::string> expected{
            "TTS engine initialized",
            "Cash sound not found at: " + (effects_folder() / "cash.mp3").string()};
        if (row.setup_error) {
            expected.push_back(row.setup_error);
        }
        // The full list in order, with the setup error last, so an unexpected extra message fails
        // the row as well.
        EXPECT_EQ(log_messages(), expected);
        EXPECT_EQ(whole_log().find("s3cr3t"), std::string::npos);
        stop_audio();
    }
}

struct BlotRow {
    const char* name;
    const char* access_key_id;
    const char* secret;
    const char* text;
    const char* blotted;
};

TEST(SpeechCredentials, CredentialsOfAsterisksAreBlottedWithoutLoopingForEver) {
    // Blotting writes "***", which can itself contain a credential. In the first row the secret
    // equals the blot, so a search that began again at the same place would find it for ever. In
    // the second, the secret goes first and gives "*** * end"; then each asterisk is taken as the
    // key and becomes three, which makes nine, a space and three more.
    const BlotRow rows[] = {
        {"secret left as a placeholder", "AKIDEXAMPLE", "***", "refused *** for AKIDEXAMPLE",
         "refused *** for ***"},
        {"key of one asterisk", "*", "s3cr3t", "s3cr3t * end", "********* *** end"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        audio::SpeechServiceSettings settings{row.access_key_id, row.secret, "us-east-1", ""};
        EXPECT_EQ(audio::without_credentials(row.text, settings), row.blotted);
    }
}

}  // namespace
}  // namespace glimmerfen::test
