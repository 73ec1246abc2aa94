/*
 * Holds the longer bodies of the doubles. Both kinds of random draw take their value from the same
 * queue through next(), so a test scripts them in one list in the order they are made.
 */
#include "test_doubles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace glimmerfen::test {

std::vector<std::string> SpeechRecorder::texts() const {
    std::vector<std::string> result;
    for (const auto& line : lines) {
        result.push_back(line.text);
    }
    return result;
}

double ScriptedRandom::next() {
    if (values.empty()) {
        ADD_FAILURE() << "ScriptedRandom: a draw was made with no scripted value left";
        return 0.0;
    }
    double value = values.front();
    values.pop_front();
    return value;
}

std::int64_t ScriptedRandom::uniform_int(std::int64_t low, std::int64_t high) {
    int_bounds_asked.emplace_back(low, high);
    auto value = static_cast<std::int64_t>(std::llround(next()));
    EXPECT_TRUE(value >= low && value <= high)
        << "ScriptedRandom: " << value << " is outside [" << low << ", " << high << "]";
    return value;
}

double ScriptedRandom::uniform_fraction() {
    return next();
}

}  // namespace glimmerfen::test
