/*
 * Builds a sound file in memory: a fixed header, then the samples. Numbers are split into bytes by
 * shifting, lowest byte first as WAVE requires, so the result is the same whatever the byte order
 * of the machine.
 */
#include "audio/wav_file.h"

#include <cstdint>

namespace glimmerfen::audio {

namespace {

void put_u32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xff));
    }
}

void put_u16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>((value >> 8) & 0xff));
}

}  // namespace

std::string wav_from_pcm(const Pcm& pcm) {
    constexpr std::uint16_t kChannels = 1;
    constexpr std::uint16_t kBitsPerSample = 16;
    constexpr std::uint16_t kBlockAlign = kChannels * kBitsPerSample / 8;
    const auto data_size = static_cast<std::uint32_t>(pcm.samples.size() * kBlockAlign);
    const auto rate = static_cast<std::uint32_t>(pcm.sample_rate);

    std::string out;
    out.reserve(44 + data_size);
    out += "RIFF";
    // This size leaves out the tag before it and its own four bytes, hence 36 and not 44: 100
    // samples make 200 data bytes and a size of 236.
    put_u32(out, 36 + data_size);
    out += "WAVEfmt ";
    put_u32(out, 16);
    put_u16(out, 1);  // PCM
    put_u16(out, kChannels);
    put_u32(out, rate);
    put_u32(out, rate * kBlockAlign);
    put_u16(out, kBlockAlign);
    put_u16(out, kBitsPerSample);
    out += "data";
    put_u32(out, data_size);
    for (std::int16_t sample : pcm.samples) {
        put_u16(out, static_cast<std::uint16_t>(sample));
    }
    return out;
}

}  // namespace glimmerfen::audio
