/*
 * Wraps SDL2_mixer so that each resource has an owner: open() starts SDL's audio, the MP3 support
 * and the device in that order, and the destructor closes them in reverse. Effects are decoded
 * into chunks the caller owns and are played on channels, while the one music stream belongs to
 * the mixer. Music loudness is the product of two fractions, which share a lock with that stream.
 */
#include "audio/mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace glimmerfen::audio {

namespace {

// A quarter of the default buffer: a sentence starts about 23 ms after it is handed over.
constexpr int kChunkSize = 1024;

// Clamps before scaling, because SDL_mixer takes a negative volume as a question and changes
// nothing. MIX_MAX_VOLUME is 128, so 0.3 gives 38.4 and rounds to 38, and 1.7 gives 128.
int mixer_volume(double fraction) {
    return static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * MIX_MAX_VOLUME));
}

// SDL reads every path as UTF-8, also on Windows where a path's own characters are wide.
std::string sdl_path(const std::filesystem::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

void ChunkDeleter::operator()(Mix_Chunk* chunk) const {
    Mix_FreeChunk(chunk);
}

void MusicDeleter::operator()(_Mix_Music* music) const {
    Mix_FreeMusic(music);
}

std::string mixer_error_text() {
    const char* text = Mix_GetError();
    return text && *text ? text : "unknown mixer error";
}

std::unique_ptr<Mixer> Mixer::open() {
    // SDL would otherwise take SIGINT and SIGTERM for its own event queue, which the game never
    // reads: Ctrl-C and a polite kill would no longer end the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        throw MixerError(mixer_error_text());
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS,
                      kChunkSize) != 0) {
        // Copied before the teardown, since the closing calls may replace SDL's last error.
        std::string error = mixer_error_text();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw MixerError(error);
    }
    std::unique_ptr<Mixer> mixer(new Mixer());
    mixer->apply_music_volume();  // SDL keeps the volume of a device opened before
    return mixer;
}

Mixer::~Mixer() {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    // Released by hand: as a member it would otherwise be freed after this body, when the mixer is
    // already closed.
    music_.reset();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Chunk Mixer::decode(std::string_view bytes) const {
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream) {
        throw MixerError(mixer_error_text());
    }
    // The 1 makes the loader close the stream, also when decoding fails. The stream only borrows
    // the bytes, which need to live no longer than this call.
    Chunk chunk(Mix_LoadWAV_RW(stream, 1));
    if (!chunk) {
        throw MixerError(mixer_error_text());
    }
    return chunk;
}

Chunk Mixer::load_file(const std::filesystem::path& path) const {
    Chunk chunk(Mix_LoadWAV(sdl_path(path).c_str()));
    if (!chunk) {
        throw MixerError(mixer_error_text());
    }
    return chunk;
}

int Mixer::play(const Chunk& chunk, int channel) const {
    // Zero is the number of repeats, so the sound plays once. With -1 and every channel busy,
    // SDL_mixer returns -1 and this throws.
    int used = Mix_PlayChannel(channel, chunk.get(), 0);
    if (used < 0) {
        throw MixerError(mixer_error_text());
    }
    return used;
}

bool Mixer::is_playing(int channel) const {
    return Mix_Playing(channel) != 0;
}

void Mixer::halt(int channel) const {
    Mix_HaltChannel(channel);
}

void Mixer::set_volume(const Chunk& chunk, double fraction) const {
    Mix_VolumeChunk(chunk.get(), mixer_volume(fraction));
}

void Mixer::set_music_level(double level) {
    std::lock_guard guard(music_lock_);
    music_level_ = std::clamp(level, 0.0, 1.0);
    apply_music_volume();
}

// Gives the fraction alone, not its product with the player's level, so a caller can store it and
// set it again later unchanged.
double Mixer::music_volume() const {
    std::lock_guard guard(music_lock_);
    return music_fraction_;
}

void Mixer::set_music_volume(double fraction) {
    std::lock_guard guard(music_lock_);
    music_fraction_ = std::clamp(fraction, 0.0, 1.0);
    apply_music_volume();
}

// Takes no lock itself: the setters already hold music_lock_, which cannot be locked twice, and
// open() calls this before anyone else has the mixer. A fraction of 0.5 at a level of 0.5 gives
// 0.25, so 32 of 128.
void Mixer::apply_music_volume() const {
    Mix_VolumeMusic(mixer_volume(music_fraction_ * music_level_));
}

void Mixer::loop_music_file(const std::filesystem::path& path) {
    std::lock_guard guard(music_lock_);
    // The old music goes first, so a file that fails to load leaves silence. stop_music() would
    // lock music_lock_ a second time here.
    halt_music();
    MusicStream music(Mix_LoadMUS(sdl_path(path).c_str()));
    if (!music) {
        throw MixerError(mixer_error_text());
    }
    if (Mix_PlayMusic(music.get(), -1) != 0) {
        throw MixerError(mixer_error_text());
    }
    // Kept only once it plays; on either throw above, the local owner frees the stream.
    music_ = std::move(music);
}

void Mixer::stop_music() {
    std::lock_guard guard(music_lock_);
    halt_music();
}

void Mixer::halt_music() {
    Mix_HaltMusic();
    music_.reset();
}

}  // namespace glimmerfen::audio
