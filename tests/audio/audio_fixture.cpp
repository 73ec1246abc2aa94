/*
 * Runs the game's audio on the real mixer and measures what comes out. SetUp prepares the
 * environment, an observed clock and the sound folders; a test then adds its files and config and
 * calls start_audio, which hooks the mixer and installs speech and sound into the seams. From then
 * on the mixer's callbacks count loud frames and speech endings into atomics that the test thread
 * reads. TearDown goes through stop_audio, which takes the same pieces out again before the system
 * is let go.
 */
#include "audio_fixture.h"

#include <SDL_mixer.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace glimmerfen::test {

namespace {

// Mixer callbacks take no user data of their own except the post-mix one; the channel-finished
// hook reaches the running test through this.
std::atomic<std::atomic<int>*> channel_endings_sink{nullptr};

// The mixer may call this from its audio thread, so both the pointer and the counter behind it are
// atomic. A null sink means that no test is listening.
void count_channel_ending(int channel) {
    auto* sink = channel_endings_sink.load();
    if (channel == audio::kSpeechChannel && sink) {
        ++*sink;
    }
}

void measure_output(void* meter_pointer, Uint8* stream, int length) {
    auto* meter = static_cast<OutputMeter*>(meter_pointer);
    const auto* samples = reinterpret_cast<const Sint16*>(stream);
    // A frame is two samples of two bytes, so a buffer of 4096 bytes holds 1024 frames. The loop
    // then looks at the left sample of each frame.
    const int frame_count = length / 4;  // 16-bit stereo
    long loud = 0;
    for (int frame = 0; frame < frame_count; ++frame) {
        if (std::abs(samples[2 * frame]) > 300) {
            ++loud;
        }
    }
    meter->frames += frame_count;
    meter->loud_frames += loud;
}

}  // namespace

double ObservedClock::now_seconds() {
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since_epoch).count();
}

void ObservedClock::pause(double seconds) {
    // Recorded before the hook runs, so on_pause already finds this pause at the back of the list.
    pauses.push_back(seconds);
    if (on_pause) {
        on_pause();
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double OutputMeter::loud_seconds() const {
    // Turns frames into seconds on the assumption that the device runs at MIX_DEFAULT_FREQUENCY;
    // half that many loud frames make 0.5 s.
    return loud_frames / static_cast<double>(MIX_DEFAULT_FREQUENCY);
}

void AudioTest::SetUp() {
    RulesTest::SetUp();
    // SDL reads these when the audio opens, so a test may still choose another driver between
    // SetUp and start_audio.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    unsetenv("SPEECH_SERVICE_URL");
    unsetenv("ESPEAK_DATA_PATH");
    auto clock_double = std::make_unique<ObservedClock>();
    // The plain pointer is taken before ownership moves into the seam, so tests can still reach
    // the pauses and the hook.
    observed_clock = clock_double.get();
    install_clock(std::move(clock_double));
    clock = nullptr;
    std::filesystem::create_directories(effects_folder());
    std::filesystem::create_directories(music_folder());
}

void AudioTest::TearDown() {
    stop_audio();
    RulesTest::TearDown();
}

void AudioTest::stop_audio() {
    // The installed speech and sound were built on the system, so they leave the seams before it
    // is released.
    install_speech(nullptr);
    install_sound(nullptr);
    // The mixer keeps its hooks across closing and opening the device.
    if (system && system->mixer) {
        Mix_SetPostMix(nullptr, nullptr);
        Mix_ChannelFinished(nullptr);
    }
    channel_endings_sink = nullptr;
    system.reset();
}

void AudioTest::start_audio() {
    system = audio::start_audio({effects_folder(), music_folder()});
    if (system->mixer) {
        // The sink is set before the hook, so that even the first ending is counted. Without a
        // mixer there is nothing to hook, but speech and sound are still installed below.
        channel_endings_sink = &speech_channel_endings;
        Mix_ChannelFinished(count_channel_ending);
        Mix_SetPostMix(measure_output, &meter);
    }
    install_speech(std::make_unique<audio::CharacterSpeech>(system));
    install_sound(std::make_unique<audio::MixerSound>(system));
}

void AudioTest::use_real_time_driver() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

std::vector<std::string> AudioTest::log_messages() const {
    std::vector<std::string> messages;
    for (const auto& line : file_lines("debug.log")) {
        // Cuts after the first "] ", so "[stamp] Cash sound loaded" becomes "Cash sound loaded". A
        // line without a stamp is kept whole.
        auto end_of_stamp = line.find("] ");
        messages.push_back(end_of_stamp == std::string::npos ? line
                                                             : line.substr(end_of_stamp + 2));
    }
    return messages;
}

bool AudioTest::logged(const std::string& message) const {
    for (const auto& line : log_messages()) {
        if (line == message) {
            return true;
        }
    }
    return false;
}

std::string AudioTest::whole_log() const {
    return read_file(work_dir() / "debug.log");
}

std::filesystem::path AudioTest::tone_mp3() {
    return std::filesystem::path(GLIMMERFEN_TEST_FIXTURES) / "node" / "speech_reply.mp3";
}

void AudioTest::add_effect(const std::string& file_name) {
    // copy_file throws if the target exists, so a name can be added just once per test.
    std::filesystem::copy_file(tone_mp3(), effects_folder() / file_name);
}

void AudioTest::add_track(const std::string& file_name) {
    std::filesystem::copy_file(tone_mp3(), music_folder() / file_name);
}

void AudioTest::write_config(const std::string& json) {
    write_file(work_dir() / "config.json", json);
}

}  // namespace glimmerfen::test
