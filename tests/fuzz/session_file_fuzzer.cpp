// The session file bubble_session.json as the login form reads it before asking for a password.
#include "fuzz_support.h"
#include "online/cognito_auth.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    glimmerfen::fuzz::enter_scratch_folder("session_file", argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace glimmerfen;
    fuzz::lay_data_file("bubble_session.json", fuzz::as_text(data, size));
    CognitoAuth auth("http://127.0.0.1:9");
    if (!auth.load_session()) {
        return 0;
    }
    // A restored session is written back on the next login and must read back the same.
    auth.save_session();
    CognitoAuth again("http://127.0.0.1:9");
    if (!again.load_session() || again.get_user_email() != auth.get_user_email() ||
        again.bearer_token() != auth.bearer_token()) {
        fuzz::fail("the session file does not read back as it was written");
    }
    return 0;
}
