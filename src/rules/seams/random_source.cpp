/*
 * Routes the free draw functions to the source held in a Seam, with a randomly seeded generator as
 * the default. Index and chance draws are built on the two basic ones, so a scripted source needs
 * to supply only those.
 */
#include "rules/seams/random_source.h"

#include "rules/seams/seam.h"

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

Seam<RandomSource, SeededRandom>& installed_random() {
    static Seam<RandomSource, SeededRandom> seam;
    return seam;
}

}  // namespace

std::unique_ptr<RandomSource> install_random(std::unique_ptr<RandomSource> source) {
    return installed_random().install(std::move(source));
}

std::int64_t random_int(std::int64_t low, std::int64_t high) {
    return installed_random().get().uniform_int(low, high);
}

double random_fraction() {
    return installed_random().get().uniform_fraction();
}

std::size_t random_index(std::size_t count) {
    return static_cast<std::size_t>(random_int(0, static_cast<std::int64_t>(count) - 1));
}

// Uses up one fraction whatever p is. A p of 0 or less cannot succeed, and a p of 1 or more
// succeeds for any fraction below 1.
bool random_chance(double p) {
    return random_fraction() < p;
}

}  // namespace glimmerfen
