/*
 * Speaks through NVDA by local RPC. open() makes a binding from an endpoint name and proves it
 * with a test call; after that, sentences go out as UTF-16. The stubs are run by call_with(),
 * which sets their global binding and guards the call, so that an RPC exception comes back as a
 * status. Zero is success: opening and speaking turn anything else into NvdaError, while braille
 * and silence ignore it.
 */
#include "audio/nvda_speech.h"

#include <windows.h>
// After windows.h.
#include <rpc.h>

#include <sstream>

#include "audio/nvda_controller.h"
#include "audio/rpc_guard.h"
#include "rules/state/audio_settings.h"
#include "rules/support/windows_text.h"

namespace glimmerfen::audio {

namespace {

// Marks a call that raised an RPC exception, so that status_text() can tell no answer from a
// refusal.
constexpr long kCallFailed = -1;

// widl's stubs call through the one binding the interface names; the game has one NVDA at a time.
long call_with(void* binding, long (*call)(void*), void* argument) {
    // Set before every call, because the stubs read this global and another NvdaSpeech may have
    // set it since.
    nvda_controller_binding = static_cast<handle_t>(binding);
    return guarded_rpc_call(call, argument, kCallFailed);
}

// These wrappers give the stubs the one signature that guarded_rpc_call() accepts; those without a
// text ignore the argument.
long test_if_running(void*) {
    return static_cast<long>(testIfRunning());
}
long speak_text(void* text) {
    return static_cast<long>(speakText(static_cast<const wchar_t*>(text)));
}
long braille_message(void* text) {
    return static_cast<long>(brailleMessage(static_cast<const wchar_t*>(text)));
}
long cancel_speech(void*) {
    return static_cast<long>(cancelSpeech());
}

std::string status_text(long status) {
    return status == kCallFailed ? "NVDA did not answer"
                                 : "NVDA refused with " + std::to_string(status);
}

}  // namespace

// Session 1 on the desktop "Default" gives NvdaCtlr.1.Default.
std::wstring NvdaSpeech::default_endpoint() {
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    wchar_t desktop[32] = L"";
    // The size is wanted in bytes, not characters: 32 wide characters make 64.
    GetUserObjectInformationW(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, desktop,
                              sizeof desktop, nullptr);
    std::wostringstream name;
    name << L"NvdaCtlr." << session << L"." << desktop;
    return name.str();
}

std::unique_ptr<NvdaSpeech> NvdaSpeech::open(const std::wstring& endpoint) {
    std::wstring address = L"ncalrpc:[" + endpoint + L"]";
    RPC_BINDING_HANDLE binding = nullptr;
    if (RpcBindingFromStringBindingW(reinterpret_cast<RPC_WSTR>(address.data()), &binding) !=
        RPC_S_OK) {
        throw NvdaError("NVDA's address could not be made");
    }
    // Owned from here, so that a failure below frees it.
    std::unique_ptr<NvdaSpeech> speech(new NvdaSpeech(binding));
    // Making a binding contacts nobody, so only this call shows whether NVDA is there.
    if (const long status = call_with(binding, test_if_running, nullptr); status != 0) {
        throw NvdaError("NVDA is not running (" + status_text(status) + ")");
    }
    return speech;
}

NvdaSpeech::NvdaSpeech(void* binding) : binding_(binding) {}

NvdaSpeech::~NvdaSpeech() {
    // RpcBindingFree clears the handle it is given, hence its address and a local copy.
    RPC_BINDING_HANDLE binding = binding_;
    RpcBindingFree(&binding);
}

void NvdaSpeech::speak(const std::string& text, const std::string& character) {
    std::wstring words = utf16_from_utf8(text);
    if (const long status = call_with(binding_, speak_text, words.data()); status != 0) {
        // The sentence travels in the exception, from which SelectedSpeech repeats it in the game
        // voices.
        throw NvdaError(status_text(status), {{text, character}});
    }
    // A braille display that fails does not silence the speech that worked.
    if (read_audio_settings().braille) {
        call_with(binding_, braille_message, words.data());
    }
}

void NvdaSpeech::silence() {
    call_with(binding_, cancel_speech, nullptr);
}

}  // namespace glimmerfen::audio
