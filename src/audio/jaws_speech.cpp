/*
 * Speaks through a running JAWS by calling its automation object's methods by name. open() looks
 * for the program's window, makes the object and hands it to a JawsSpeech, which holds one COM
 * reference until it is destroyed. speak() and silence() both go through invoke(); a refused
 * sentence becomes a JawsError, while a failed silence is ignored.
 */
#include "audio/jaws_speech.h"

#include <windows.h>
// After windows.h.
#include <objbase.h>
#include <oleauto.h>

#include "rules/support/windows_text.h"

namespace glimmerfen::audio {

namespace {

// The window JAWS keeps while it runs.
constexpr const wchar_t* kJawsWindowClass = L"JFWUI2";
constexpr const wchar_t* kJawsProgId = L"FreedomSci.JawsApi";

}  // namespace

// The calling thread must have COM initialised already.
std::unique_ptr<JawsSpeech> JawsSpeech::open() {
    if (!FindWindowW(kJawsWindowClass, nullptr)) {
        throw JawsError("JAWS is not running");
    }
    CLSID api_class{};
    if (FAILED(CLSIDFromProgID(kJawsProgId, &api_class))) {
        throw JawsError("JAWS's automation object is not installed");
    }
    IDispatch* api = nullptr;
    if (FAILED(CoCreateInstance(api_class, nullptr, CLSCTX_ALL, IID_IDispatch,
                                reinterpret_cast<void**>(&api))) ||
        !api) {
        throw JawsError("JAWS's automation object could not be made");
    }
    auto speech = std::make_unique<JawsSpeech>(api);
    api->Release();  // the speech holds its own reference
    return speech;
}

JawsSpeech::JawsSpeech(IDispatch* api) : api_(api) {
    api_->AddRef();
}

JawsSpeech::~JawsSpeech() {
    api_->Release();
}

// The name is looked up on each call, so a method the object lacks gives false, as does a failed
// call or a boolean answer of false. Any other answer, even an empty one, counts as success.
bool JawsSpeech::invoke(const wchar_t* method, VARIANT* arguments, unsigned count) {
    DISPID id = 0;
    auto* name = const_cast<LPOLESTR>(method);
    if (FAILED(api_->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id))) {
        return false;
    }
    DISPPARAMS parameters{arguments, nullptr, count, 0};
    VARIANT answer;
    VariantInit(&answer);
    const HRESULT called = api_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                        &parameters, &answer, nullptr, nullptr);
    // Read before VariantClear, which resets the type to VT_EMPTY.
    const bool refused = answer.vt == VT_BOOL && answer.boolVal == VARIANT_FALSE;
    VariantClear(&answer);
    return SUCCEEDED(called) && !refused;
}

void JawsSpeech::speak(const std::string& text, const std::string& character) {
    // IDispatch takes the arguments last first: the flag, then the text.
    VARIANT arguments[2];
    VariantInit(&arguments[0]);
    arguments[0].vt = VT_BOOL;
    arguments[0].boolVal = VARIANT_FALSE;  // queue after what JAWS is saying
    VariantInit(&arguments[1]);
    arguments[1].vt = VT_BSTR;
    arguments[1].bstrVal = SysAllocString(utf16_from_utf8(text).c_str());
    const bool said = invoke(L"SayString", arguments, 2);
    // Frees the string made by SysAllocString, and comes before the throw so that a refused
    // sentence does not leak it.
    VariantClear(&arguments[1]);
    if (!said) {
        throw JawsError("JAWS did not take the sentence", {{text, character}});
    }
}

void JawsSpeech::silence() {
    invoke(L"StopSpeech", nullptr, 0);
}

}  // namespace glimmerfen::audio
