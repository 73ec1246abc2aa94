// The player's speech rate and volumes on the mixer path.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include "audio_fixture.h"
#include "rules/seams/sound.h"
#include "rules/state/audio_settings.h"

namespace glimmerfen::test {
namespace {

using AudioSettingsOnTheMixer = AudioTest;

constexpr const char* kSentence = "The bubbles kept popping while you were away from the village.";

TEST_F(AudioSettingsOnTheMixer, MusicPlaysAtThePlayersVolumeAndSpeechLowersItWithinThat) {
    add_track("normal_with_bubbles.mp3");
    start_audio();
    game_state["music_volume"] = 50;
    play_music("normal");
    // Half of the mixer's full volume of 128 is 64. Passing -1 asks for the volume without
    // changing it.
    EXPECT_EQ(Mix_VolumeMusic(-1), 64);

    game_state["music_volume"] = 25;
    apply_sound_settings();  // the settings saved while the music plays
    EXPECT_EQ(Mix_VolumeMusic(-1), 32);
    system->mixer->set_music_volume(0.2);  // lowered while a sentence waits
    // The lowering is a share of the player's own level: 0.2 of 32 is 6.4, cut to 6.
    EXPECT_EQ(Mix_VolumeMusic(-1), 6);
    system->mixer->set_music_volume(1.0);  // "full" after a failed synthesis is the player's
    EXPECT_EQ(Mix_VolumeMusic(-1), 32);
}

TEST_F(AudioSettingsOnTheMixer, EffectsAndSpeechPlayAtTheirOwnVolumes) {
    add_effect("cash.mp3");
    start_audio();
    game_state["speech_volume"] = 0;
    // The meter runs on through the whole test, so each sentence is measured as the difference
    // before and after the call. That works because the call returns only when the sentence has
    // been spoken.
    double heard_before = meter.loud_seconds();
    speak_as_character(kSentence, "narrator");
    EXPECT_LT(meter.loud_seconds() - heard_before, 0.05) << "spoken at no volume";
    game_state["speech_volume"] = 100;
    heard_before = meter.loud_seconds();
    speak_as_character(kSentence, "narrator");
    EXPECT_GT(meter.loud_seconds() - heard_before, 1.0);

    for (int percent : {0, 100}) {
        game_state["effects_volume"] = percent;
        play_cash_sound();
        // The volume is read from the loaded chunk itself: 0 percent gives 0 and 100 percent gives
        // 128.
        EXPECT_EQ(Mix_VolumeChunk(system->cash_sound.get(), -1), percent * 128 / 100);
    }
}

TEST_F(AudioSettingsOnTheMixer, TheLocalVoiceSpeaksAtTheChosenRate) {
    start_audio();
    ASSERT_TRUE(system->local_voice);
    // Returns the loud seconds that one sentence adds at the given rate. A faster voice says the
    // same words in less time, so the number falls as the rate rises.
    auto heard_at = [this](int rate) {
        game_state["speech_rate"] = rate;
        double before = meter.loud_seconds();
        speak_as_character(kSentence, "narrator");
        return meter.loud_seconds() - before;
    };
    const double slowest = heard_at(SPEECH_RATE_MIN);
    const double fastest = heard_at(SPEECH_RATE_MAX);
    // From 80 to 450 is more than five times the rate; asking for just a third of the time leaves
    // room for speech that does not shrink in exact proportion.
    EXPECT_LT(fastest, slowest / 3) << slowest << " s at 80, " << fastest << " s at 450";
}

}  // namespace
}  // namespace glimmerfen::test
