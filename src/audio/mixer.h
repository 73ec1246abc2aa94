#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

struct Mix_Chunk;
struct _Mix_Music;

namespace glimmerfen::audio {

// A mixer call that failed, carrying SDL's own words.
class MixerError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ChunkDeleter {
    void operator()(Mix_Chunk* chunk) const;
};
// A decoded sound. Freeing one that is still playing silences its channel.
using Chunk = std::unique_ptr<Mix_Chunk, ChunkDeleter>;

struct MusicDeleter {
    void operator()(_Mix_Music* music) const;
};
using MusicStream = std::unique_ptr<_Mix_Music, MusicDeleter>;

// The open audio device and SDL2_mixer on it. One at a time; closing it frees the device.
class Mixer {
  public:
    // Opens the default device with the mixer's default settings; throws MixerError when no
    // device opens.
    static std::unique_ptr<Mixer> open();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Decodes a whole WAV or MP3 held in memory.
    Chunk decode(std::string_view bytes) const;
    Chunk load_file(const std::filesystem::path& path) const;

    // Starts a sound once on a channel (-1: any free channel) and returns the channel used.
    int play(const Chunk& chunk, int channel) const;
    bool is_playing(int channel) const;
    // Stops whatever plays on a channel at once.
    void halt(int channel) const;

    // A sound's own volume, 0.0 to 1.0, wherever it plays.
    void set_volume(const Chunk& chunk, double fraction) const;

    // The player's music volume, 0.0 to 1.0. The music volumes below are fractions of it, so
    // that speech lowering the music and raising it again keeps to the player's choice.
    void set_music_level(double level);
    // Music volume as a fraction of the player's music volume, 0.0 to 1.0.
    double music_volume() const;
    void set_music_volume(double fraction);

    // Replaces the music with a file, looping without end.
    void loop_music_file(const std::filesystem::path& path);
    void stop_music();

  private:
    Mixer() = default;
    void apply_music_volume() const;
    void halt_music();

    // Speech that lets the game play on lowers and raises the music from a thread of its own.
    mutable std::mutex music_lock_;
    MusicStream music_;
    double music_level_ = 1.0;
    double music_fraction_ = 1.0;
};

// SDL's description of its last failure.
std::string mixer_error_text();

}  // namespace glimmerfen::audio
