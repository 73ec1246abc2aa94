#include "rules/seams/silence_key.h"

#include "rules/seams/seam.h"

namespace glimmerfen {

namespace {

// Without a keyboard (tests of the rules, the audio start-up) nothing silences a sentence.
class NoSilenceKey : public SilenceKey {
  public:
    bool held() override { return false; }
};

Seam<SilenceKey, NoSilenceKey>& installed_key() {
    static Seam<SilenceKey, NoSilenceKey> seam;
    return seam;
}

}  // namespace

std::unique_ptr<SilenceKey> install_silence_key(std::unique_ptr<SilenceKey> key) {
    return installed_key().install(std::move(key));
}

bool silence_key_held() {
    return installed_key().get().held();
}

}  // namespace glimmerfen
