#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace glimmerfen::audio {

struct QueuedSentence {
    std::string text;
    std::string character;
    bool operator==(const QueuedSentence&) const = default;
};

// A voice that queues sentences and then stopped working: it carries the sentences it took but
// never spoke, in order, so that the voice taking over can speak them and nothing is lost.
class SpeechLost : public std::runtime_error {
  public:
    explicit SpeechLost(const std::string& reason, std::vector<QueuedSentence> unspoken = {})
        : std::runtime_error(reason), unspoken_(std::move(unspoken)) {}
    const std::vector<QueuedSentence>& unspoken() const { return unspoken_; }

  private:
    std::vector<QueuedSentence> unspoken_;
};

}  // namespace glimmerfen::audio
