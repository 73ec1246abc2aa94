#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace glimmerfen {

// The game's random draws. Rules draw in a fixed order, so a scripted source can replay a game.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    // A whole number between low and high, both included.
    virtual std::int64_t uniform_int(std::int64_t low, std::int64_t high) = 0;
    // A fraction in [0, 1).
    virtual double uniform_fraction() = 0;
};

std::unique_ptr<RandomSource> install_random(std::unique_ptr<RandomSource> source);

std::int64_t random_int(std::int64_t low, std::int64_t high);
double random_fraction();
// A uniform index into a list of `count` items (count > 0).
std::size_t random_index(std::size_t count);
// A chance p succeeds when a drawn fraction is below p.
bool random_chance(double p);

}  // namespace glimmerfen
