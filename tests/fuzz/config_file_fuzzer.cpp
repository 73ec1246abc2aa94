// config.json as the game reads it at start: the service addresses, and the speech service's
// credentials, which are blotted out of anything logged.
#include "audio/speech_service_settings.h"
#include "fuzz_support.h"
#include "online/service_settings.h"

namespace {

// A credential of asterisks cannot be told from its blot; any other must be gone entirely.
void check_blotted(const std::string& blotted,
                   const glimmerfen::audio::SpeechServiceSettings& settings) {
    for (const auto& credential : {settings.secret_access_key, settings.access_key_id}) {
        if (credential.find('*') == std::string::npos &&
            blotted.find(credential) != std::string::npos) {
            glimmerfen::fuzz::fail("a credential survives blotting: " + blotted);
        }
    }
}

void read_speech_settings(const std::filesystem::path& config_file, const std::string& text) {
    using namespace glimmerfen::audio;
    try {
        auto settings = read_speech_service_settings(config_file);
        if (settings) {
            check_blotted(without_credentials(text, *settings), *settings);
        }
    } catch (const std::runtime_error&) {
        // A refused file is the reader's answer: the game speaks with espeak-ng instead.
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    glimmerfen::fuzz::enter_scratch_folder("config_file", argc, argv);
    ::unsetenv("SPEECH_SERVICE_URL");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace glimmerfen;
    std::string text = fuzz::as_text(data, size);
    fuzz::lay_data_file("config.json", text);
    auto endpoints = complete_endpoints(read_service_settings());
    service_url(endpoints.game_service_url, "/save");
    read_speech_settings(std::filesystem::current_path() / "config.json", text);
    return 0;
}
