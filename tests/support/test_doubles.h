#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "rules/seams/clock.h"
#include "rules/seams/random_source.h"
#include "rules/seams/saving.h"
#include "rules/seams/sound.h"
#include "rules/seams/speech.h"

namespace glimmerfen::test {

// The defaulted comparison lets a test compare a whole list of lines at once, text and character
// together.
struct SpokenLine {
    std::string text;
    std::string character;
    bool operator==(const SpokenLine&) const = default;
};

class SpeechRecorder : public Speech {
  public:
    void speak(const std::string& text, const std::string& character) override {
        lines.push_back({text, character});
    }
    void apply_settings() override { ++settings_applied; }
    std::vector<std::string> texts() const;
    std::vector<SpokenLine> lines;
    int settings_applied = 0;
};

// Every call in order, as "music:normal", "stop_music", "cash", "door".
class SoundRecorder : public Sound {
  public:
    void play_music(const std::string& track) override { calls.push_back("music:" + track); }
    void stop_music() override { calls.push_back("stop_music"); }
    void play_cash_sound() override { calls.push_back("cash"); }
    void play_door_sound() override { calls.push_back("door"); }
    void apply_settings() override { ++settings_applied; }
    std::vector<std::string> calls;
    int settings_applied = 0;
};

// Counts calls without storing anything. Saving and loading both report success, and a load leaves
// the game state as it was.
class SaveCounter : public Saving {
  public:
    void auto_save() override { ++auto_saves; }
    bool save_game_state_to_cloud() override {
        ++saves;
        return true;
    }
    bool load_game_state_from_cloud() override {
        ++loads;
        return true;
    }
    int auto_saves = 0;
    int saves = 0;
    int loads = 0;
};

// Time moves only when told to. A pause returns at once and adds its length, so pause(2) followed
// by advance_ms(500) puts the clock 2.5 seconds on.
class ManualClock : public Clock {
  public:
    explicit ManualClock(double start_seconds = 1'700'000'000.0) : seconds(start_seconds) {}
    double now_seconds() override { return seconds; }
    void pause(double duration) override { seconds += duration; }
    void advance_ms(double ms) { seconds += ms / 1000.0; }
    double seconds;
};

// Hands out the given values in order; a draw with nothing left, or a whole number outside the
// asked bounds, fails the test, so a changed draw order cannot pass unnoticed.
class ScriptedRandom : public RandomSource {
  public:
    ScriptedRandom() = default;
    ScriptedRandom(std::initializer_list<double> values) : values(values) {}
    std::int64_t uniform_int(std::int64_t low, std::int64_t high) override;
    double uniform_fraction() override;
    std::deque<double> values;
    // The low and high bounds of each whole-number draw, in order; fractions leave no entry here.
    std::vector<std::pair<std::int64_t, std::int64_t>> int_bounds_asked;

  private:
    double next();
};

}  // namespace glimmerfen::test
