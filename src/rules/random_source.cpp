/*
 * Sends the free draw functions through one replaceable source, by default a 64-bit Mersenne
 * Twister seeded from the system's random device.
 */
#include "rules/random_source.h"

#include <random>

namespace glimmerfen {

namespace {

class SeededRandom : public RandomSource {
  public:
    SeededRandom() : engine_(std::random_device{}()) {}
    std::int64_t uniform_int(std::int64_t low, std::int64_t high) override {
        return std::uniform_int_distribution<std::int64_t>(low, high)(engine_);
    }
    double uniform_fraction() override {
        return std::uniform_real_distribution<double>(0.0, 1.0)(engine_);
    }

  private:
    std::mt19937_64 engine_;
};

std::unique_ptr<RandomSource>& installed_random() {
    static std::unique_ptr<RandomSource> source = std::make_unique<SeededRandom>();
    return source;
}

}  // namespace

std::unique_ptr<RandomSource> install_random(std::unique_ptr<RandomSource> source) {
    if (!source) {
        source = std::make_unique<SeededRandom>();
    }
    // After the swap the parameter holds the previous source, which the caller receives and can
    // install again later.
    installed_random().swap(source);
    return source;
}

std::int64_t random_int(std::int64_t low, std::int64_t high) {
    return installed_random()->uniform_int(low, high);
}

double random_fraction() {
    return installed_random()->uniform_fraction();
}

// A count of 5 draws from 0 to 4. A count of 0 would ask for the range 0 to -1, which the standard
// distribution does not allow.
std::size_t random_index(std::size_t count) {
    return static_cast<std::size_t>(random_int(0, static_cast<std::int64_t>(count) - 1));
}

bool random_chance(double p) {
    return random_fraction() < p;
}

}  // namespace glimmerfen
