// The speech and sound settings travel with the cloud save and read back with sound fallbacks.
#include <gtest/gtest.h>

#include "online/cloud_format.h"
#include "rules/state/audio_settings.h"
#include "rules/state/game_state.h"
#include "rules_fixture.h"

namespace glimmerfen::test {
namespace {

using AudioSettingsCloud = RulesTest;

// Through the service and back, as text on the wire.
void load_from_cloud(const Json& record) {
    // The whole game state is replaced, so a setting left over from before the trip can't make a
    // test pass.
    game_state = convert_from_cloud_format(Json::parse(record.dump()));
}

TEST_F(AudioSettingsCloud, ChosenSettingsComeBackAfterARoundTrip) {
    // Each value differs from its default, so a field lost on the way would show. The volume of 0
    // and the false flag also check that such values are sent and not taken for unset.
    const AudioSettings chosen{"screen reader", 310, 45, 0, 80, "keep playing", false};
    write_audio_settings(chosen);
    Json record = convert_to_cloud_format(game_state);
    EXPECT_EQ(record["speechOutput"], "screen reader");
    EXPECT_EQ(record["speechRate"], 310);
    EXPECT_EQ(record["speechVolume"], 45);
    EXPECT_EQ(record["musicVolume"], 0);
    EXPECT_EQ(record["effectsVolume"], 80);
    EXPECT_EQ(record["whileSpeaking"], "keep playing");
    EXPECT_EQ(record["braille"], false);

    load_from_cloud(record);
    EXPECT_EQ(read_audio_settings(), chosen);
}

TEST_F(AudioSettingsCloud, RecordsFromTheServiceReadWithFallbacks) {
    struct Case {
        const char* name;
        Json fields;
        AudioSettings expected;
    };
    // Default settings are the game voices at rate 150, volumes of 100, waiting for each sentence
    // and braille on. Rates are held between 80 and 450 and volumes between 0 and 100, so 1000
    // reads as 450 and -5 as 0. 1e30 is too large for a 64-bit integer and must still come out as
    // 100. A value of the wrong kind falls back by itself, without failing the load.
    const Case cases[] = {
        {"an older record without them", Json::object(), AudioSettings{}},
        {"numbers out of range are clamped",
         {{"speechRate", 1000},
          {"speechVolume", 101},
          {"musicVolume", -5},
          {"effectsVolume", 1e30}},
         {"game voices", 450, 100, 0, 100}},
        {"the slowest rate and silence",
         {{"speechRate", 12}, {"speechVolume", 0}},
         {"game voices", 80, 0, 100, 100}},
        {"fractions are truncated",
         {{"speechRate", 199.9}, {"musicVolume", 55.5}},
         {"game voices", 199, 100, 55, 100}},
        {"values of the wrong kind read as their defaults",
         {{"speechOutput", 1},
          {"speechRate", "fast"},
          {"speechVolume", nullptr},
          {"musicVolume", true},
          {"effectsVolume", {1, 2}}},
         AudioSettings{}},
        {"an unknown output is the game voices", {{"speechOutput", "braille"}}, AudioSettings{}},
        {"anything but keep playing waits for each sentence",
         {{"whileSpeaking", "keep talking"}},
         AudioSettings{}},
        {"keep playing",
         {{"whileSpeaking", "keep playing"}},
         {"game voices", 150, 100, 100, 100, "keep playing"}},
        {"braille off",
         {{"braille", false}},
         {"game voices", 150, 100, 100, 100, "wait for each sentence", false}},
        {"braille that is no flag reads as on", {{"braille", "off"}}, AudioSettings{}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        Json record = {{"bubbleCount", "10"}};
        // The case's fields are laid over a record that has just a bubble count, so the first case
        // really carries no settings.
        record.update(each.fields);
        load_from_cloud(record);
        EXPECT_EQ(read_audio_settings(), each.expected);
    }
}

TEST_F(AudioSettingsCloud, AGameThatNeverChoseSendsNoSettings) {
    Json record = convert_to_cloud_format(game_state);
    for (const char* field : {"speechOutput", "speechRate", "speechVolume", "musicVolume",
                              "effectsVolume", "whileSpeaking", "braille"}) {
        // The fields must be absent, not sent with default values. contains is used because
        // reading a missing key with [] would add it to the record.
        EXPECT_FALSE(record.contains(field)) << field;
    }
}

}  // namespace
}  // namespace glimmerfen::test
