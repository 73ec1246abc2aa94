// Music per area and the two effects, through the real mixer.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include "audio_fixture.h"

namespace glimmerfen::test {
namespace {

using MusicAndEffects = AudioTest;

// All five files are copied before the names are tried, so a name that ends at the normal track
// does so by choice and not because its file is missing.
constexpr const char* kAllTracks[] = {"normal_with_bubbles.mp3", "boost_with_bubbles.mp3",
                                      "dungeon_with_bubbles.mp3", "palace_with_bubbles.mp3",
                                      "library_with_bubbles.mp3"};

struct TrackRow {
    const char* track;
    const char* file;
};

// The rows pin down the exact names: the library track answers to "library_with_bubbles", while
// plain "library" and an empty name fall back to the normal track.
TEST_F(MusicAndEffects, EachTrackNamePlaysItsFileLooping) {
    for (const char* file : kAllTracks) {
        add_track(file);
    }
    start_audio();
    const TrackRow rows[] = {
        {"normal", "normal_with_bubbles.mp3"},
        {"boost", "boost_with_bubbles.mp3"},
        {"dungeon", "dungeon_with_bubbles.mp3"},
        {"palace", "palace_with_bubbles.mp3"},
        {"library_with_bubbles", "library_with_bubbles.mp3"},
        {"library", "normal_with_bubbles.mp3"},
        {"", "normal_with_bubbles.mp3"},
    };
    for (const auto& row : rows) {
        play_music(row.track);
        EXPECT_TRUE(Mix_PlayingMusic()) << row.track;
        // The log keeps the name as it was asked for beside the file that was chosen, so a
        // fallback can be seen: "library" is logged with the path of normal_with_bubbles.mp3.
        EXPECT_EQ(log_messages().back(), std::string("Playing music: ") + row.track + " from " +
                                             (music_folder() / row.file).string());
    }
    stop_music();
    EXPECT_FALSE(Mix_PlayingMusic());
    EXPECT_EQ(log_messages().back(), "Music stopped");
}

// Only the dungeon track exists. The request for "boost" must still end the dungeon music, so that
// the old area's music does not go on in the new one.
TEST_F(MusicAndEffects, MissingTrackStopsTheOldMusicAndLogsThePath) {
    add_track("dungeon_with_bubbles.mp3");
    start_audio();
    play_music("dungeon");
    ASSERT_TRUE(Mix_PlayingMusic());

    play_music("boost");
    EXPECT_FALSE(Mix_PlayingMusic());
    EXPECT_EQ(log_messages().back(),
              "Music file not found: " + (music_folder() / "boost_with_bubbles.mp3").string());
}

// The file is there but cannot be decoded, which is logged differently from a missing one. Only
// the start of the message is checked, as the rest is the error's own text.
TEST_F(MusicAndEffects, UnreadableTrackIsReportedAsMusicError) {
    write_file(music_folder() / "palace_with_bubbles.mp3", "not an mp3 at all");
    start_audio();
    play_music("palace");
    EXPECT_FALSE(Mix_PlayingMusic());
    EXPECT_EQ(log_messages().back().rfind("Music error: ", 0), 0u) << log_messages().back();
}

TEST_F(MusicAndEffects, LoadedEffectsPlayOnAFreeChannel) {
    add_effect("door.mp3");
    add_effect("cash.mp3");
    use_real_time_driver();  // so the effects are still playing when looked at
    start_audio();
    // The start-up lines are counted first, so that the comparison below sees just what the two
    // effects logged.
    std::size_t lines_at_start = log_messages().size();

    play_cash_sound();
    play_door_sound();
    // With -1 Mix_Playing returns the number of channels that are playing. One would mean that the
    // second effect had replaced the first.
    EXPECT_EQ(Mix_Playing(-1), 2) << "both effects play at once";
    auto messages = log_messages();
    // The cash sound logs that it played and the door sound does not, so a single line is right
    // for two effects.
    EXPECT_EQ(std::vector<std::string>(messages.begin() + lines_at_start, messages.end()),
              std::vector<std::string>{"Cash sound played"});
}

// Neither effect file is added. Calling for them must be harmless, and the cash sound is asked for
// twice to show that each request logs its own line.
TEST_F(MusicAndEffects, MissingEffectsStayAbsent) {
    start_audio();
    EXPECT_FALSE(system->door_sound);
    play_cash_sound();
    play_door_sound();
    play_cash_sound();
    EXPECT_EQ(Mix_Playing(-1), 0);
    // The door sound is passed over in silence; the cash sound is missed out loud.
    EXPECT_EQ(log_messages(),
              (std::vector<std::string>{
                  "TTS engine initialized",
                  "Cash sound not found at: " + (effects_folder() / "cash.mp3").string(),
                  "Cash sound not loaded", "Cash sound not loaded"}));
}

}  // namespace
}  // namespace glimmerfen::test
