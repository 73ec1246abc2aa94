// The Windows player's own screen reader under Wine: NVDA through a stand-in that answers NVDA's
// controller interface over local RPC (the server stub widl makes from the same definition),
// JAWS through a stand-in automation object, UI Automation through a stand-in notification, and
// the order the game asks them in.
#include <windows.h>
// After windows.h.
#include <oleauto.h>
#include <rpc.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/jaws_speech.h"
#include "audio/nvda_controller.h"
#include "audio/nvda_speech.h"
#include "audio/selected_speech.h"
#include "audio/uia_notification_speech.h"
#include "audio/windows_screen_reader.h"
#include "rules/open_world/daily_welcome.h"
#include "rules/state/audio_settings.h"
#include "rules/state/game_state.h"
#include "rules/support/windows_text.h"
#include "rules_fixture.h"
#include "test_doubles.h"

namespace glimmerfen::test {
namespace {

// What the stand-in NVDA was asked, one line a call: "speak: ...", "braille: ...", "cancel".
std::mutex nvda_lock;
std::vector<std::string> nvda_calls;

// Runs on the RPC runtime's threads while the test reads from its own, hence the lock.
void note(const std::string& call) {
    std::lock_guard guard(nvda_lock);
    nvda_calls.push_back(call);
}

}  // namespace
}  // namespace glimmerfen::test

// The stand-in's answers, called by the server stub.
extern "C" {
error_status_t __stdcall stand_in_testIfRunning() {
    return 0;
}
error_status_t __stdcall stand_in_speakText(const wchar_t* text) {
    glimmerfen::test::note("speak: " + glimmerfen::utf8_from_utf16(text));
    return 0;
}
error_status_t __stdcall stand_in_cancelSpeech() {
    glimmerfen::test::note("cancel");
    return 0;
}
error_status_t __stdcall stand_in_brailleMessage(const wchar_t* message) {
    glimmerfen::test::note("braille: " + glimmerfen::utf8_from_utf16(message));
    return 0;
}
}

namespace glimmerfen::test {
namespace {

// NVDA as the game finds it: listening on a local RPC endpoint of its own name. Each test gets a
// fresh name, so that one stopped in a test before is never reached.
class StandInNvda {
  public:
    StandInNvda()
        : endpoint_(L"GlimmerfenTestNvda." + std::to_wstring(GetCurrentProcessId()) + L"." +
                    std::to_wstring(++count_)) {
        {
            std::lock_guard guard(nvda_lock);
            nvda_calls.clear();
        }
        // The endpoint is opened first, and the interface is registered only if that worked, so
        // started_ is true only with both in place.
        started_ = RpcServerUseProtseqEpW(
                       reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(L"ncalrpc")),
                       RPC_C_PROTSEQ_MAX_REQS_DEFAULT, reinterpret_cast<RPC_WSTR>(endpoint_.data()),
                       nullptr) == RPC_S_OK &&
                   RpcServerRegisterIf(stand_in_NvdaController_v1_1_s_ifspec, nullptr, nullptr) ==
                       RPC_S_OK;
        if (started_ && !listening_) {
            listening_ = RpcServerListen(1, RPC_C_LISTEN_MAX_CALLS_DEFAULT, TRUE) == RPC_S_OK;
        }
    }
    ~StandInNvda() { stop(); }

    bool started() const { return started_ && listening_; }
    const std::wstring& endpoint() const { return endpoint_; }
    // NVDA quitting: every call from now on fails.
    void stop() {
        // The flag lets the destructor follow an explicit stop() without unregistering twice. TRUE
        // waits for running calls to finish. The process goes on listening, but without the
        // interface a call gets an error.
        if (started_) {
            RpcServerUnregisterIf(stand_in_NvdaController_v1_1_s_ifspec, nullptr, TRUE);
            started_ = false;
        }
    }
    // Returns a copy made under the lock, so a comparison is not disturbed by a call that arrives
    // meanwhile.
    static std::vector<std::string> calls() {
        std::lock_guard guard(nvda_lock);
        return nvda_calls;
    }

  private:
    static inline int count_ = 0;
    // The process listens once, for every stand-in after.
    static inline bool listening_ = false;
    std::wstring endpoint_;
    bool started_ = false;
};

class WindowsScreenReader : public RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        game_state["speech_output"] = SPEECH_OUTPUT_SCREEN_READER;
    }

    using SelectedSpeechOpener = audio::SelectedSpeech::ScreenReaderOpener;

    // The router the game installs, with a recorder for the game voices.
    std::unique_ptr<audio::SelectedSpeech> selected(SelectedSpeechOpener open) {
        auto recorder = std::make_unique<SpeechRecorder>();
        // The pointer is taken before the move gives the recorder to the router. It owns nothing,
        // and is good only while that router lives.
        game_voices = recorder.get();
        return std::make_unique<audio::SelectedSpeech>(std::move(recorder), std::move(open));
    }

    std::vector<std::string> failure_lines() const {
        std::vector<std::string> found;
        for (const auto& line : file_lines("debug.log")) {
            if (line.find("Screen reader speech failed") != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }

    SpeechRecorder* game_voices = nullptr;
};

using Calls = std::vector<std::string>;

// The first two sentences each give a speak and a braille call, silence_speech gives the cancel,
// and with braille off the last sentence gives a speak alone: 2 + 2 + 1 + 1 = 6 calls, in that
// order.
TEST_F(WindowsScreenReader, NvdaSpeaksTheWelcomeShowsItInBrailleAndControlCancels) {
    StandInNvda nvda;
    ASSERT_TRUE(nvda.started());
    install_speech(selected([&] { return audio::NvdaSpeech::open(nvda.endpoint()); }));
    game_state["username"] = "ann";
    set_bubble_balance(150);
    ASSERT_TRUE(give_daily_welcome());
    const std::string welcome = welcome_message();
    speak_as_character("Ich habe eine Aufgabe für dich", "wizard");
    silence_speech();
    game_state["braille"] = false;
    speak_as_character("Spoken only", "narrator");

    EXPECT_EQ(
        StandInNvda::calls(),
        (Calls{"speak: " + welcome, "braille: " + welcome, "speak: Ich habe eine Aufgabe für dich",
               "braille: Ich habe eine Aufgabe für dich", "cancel", "speak: Spoken only"}));
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(welcome.rfind("Welcome to Glimmerfen, ann! You have 150 bubbles", 0), 0u) << welcome;
    EXPECT_TRUE(game_voices->lines.empty());
    EXPECT_TRUE(failure_lines().empty());
}

TEST_F(WindowsScreenReader, WhenNvdaQuitsTheGameVoicesSpeakThatSentenceAndTheRest) {
    StandInNvda nvda;
    ASSERT_TRUE(nvda.started());
    auto speech = selected([&] { return audio::NvdaSpeech::open(nvda.endpoint()); });
    speech->speak("Heard through NVDA", "narrator");
    nvda.stop();
    speech->speak("After NVDA quit", "fairy");
    speech->speak("And the next", "narrator");

    EXPECT_EQ(StandInNvda::calls(),
              (Calls{"speak: Heard through NVDA", "braille: Heard through NVDA"}));
    EXPECT_EQ(game_voices->lines, (std::vector<SpokenLine>{{"After NVDA quit", "fairy"},
                                                           {"And the next", "narrator"}}));
    ASSERT_EQ(failure_lines().size(), 1u);
    EXPECT_NE(failure_lines()[0].find("NVDA"), std::string::npos) << failure_lines()[0];
}

TEST_F(WindowsScreenReader, WithoutNvdaOpeningFailsAtOnceWithoutCrashing) {
    EXPECT_THROW(audio::NvdaSpeech::open(L"GlimmerfenTestNobodyHere"), audio::NvdaError);
    // NVDA's own address, where no NVDA runs under the tests.
    EXPECT_THROW(audio::NvdaSpeech::open(), audio::NvdaError);
}

// JAWS's automation object as the game calls it, late-bound.
class StandInJaws : public IDispatch {
  public:
    // Hands out only the two interfaces it implements, adding a reference for the caller to
    // release, as COM requires. Any other id gets a null pointer and E_NOINTERFACE.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == IID_IUnknown || id == IID_IDispatch) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // Never deletes the object, which lives on the test's stack; the count is kept only to be
    // checked.
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID,
                                            DISPID* ids) override {
        const std::wstring name = names[0];
        ids[0] = name == L"SayString" ? 1 : name == L"StopSpeech" ? 2 : DISPID_UNKNOWN;
        return ids[0] == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO*, UINT*) override {
        if (id == 1) {
            // Automation passes arguments last first, so for SayString(text, flush) rgvarg[1] is
            // the text and rgvarg[0] the flag. The types are checked before the union members are
            // read.
            if (parameters->cArgs != 2 || parameters->rgvarg[1].vt != VT_BSTR ||
                parameters->rgvarg[0].vt != VT_BOOL) {
                return DISP_E_BADPARAMCOUNT;
            }
            const bool flush = parameters->rgvarg[0].boolVal != VARIANT_FALSE;
            calls.push_back("say" + std::string(flush ? " (flush): " : ": ") +
                            glimmerfen::utf8_from_utf16(parameters->rgvarg[1].bstrVal));
        } else {
            calls.push_back("stop");
        }
        // A caller that wants no result passes null. VariantInit comes first because the caller's
        // VARIANT may be uninitialised. A refusal shows only in this boolean: the call itself
        // still returns S_OK.
        if (result) {
            VariantInit(result);
            result->vt = VT_BOOL;
            result->boolVal = answer ? VARIANT_TRUE : VARIANT_FALSE;
        }
        return S_OK;
    }

    // Starts at 1 for the test's own hold, the value expected again once the game has let go.
    std::atomic<ULONG> references{1};
    bool answer = true;
    Calls calls;
};

TEST_F(WindowsScreenReader, JawsQueuesEachSentenceWithoutFlushingAndStopsOnControl) {
    StandInJaws jaws;
    {
        auto speech = selected([&] { return std::make_unique<audio::JawsSpeech>(&jaws); });
        speech->speak("You found a treasure chest!", "narrator");
        speech->silence();
        jaws.answer = false;  // JAWS refuses: this sentence and the rest reach the game voices
        speech->speak("Refused", "merchant");
        speech->speak("After", "narrator");
        EXPECT_EQ(game_voices->texts(), (Calls{"Refused", "After"}));
        EXPECT_EQ(failure_lines().size(), 1u);
    }
    EXPECT_EQ(jaws.calls, (Calls{"say: You found a treasure chest!", "stop", "say: Refused"}));
    EXPECT_EQ(jaws.references, 1u) << "every reference the game took is given back";
}

// The callback notes the text before it reports success or failure, so "Not raised" appears among
// the raised texts and, after the false, in the game voices too.
TEST_F(WindowsScreenReader, UiAutomationRaisesEachSentenceAsANotification) {
    std::vector<std::wstring> raised;
    bool works = true;
    auto speech = selected([&] {
        return std::make_unique<audio::UiaNotificationSpeech>([&](const std::wstring& text) {
            raised.push_back(text);
            return works;
        });
    });
    speech->speak("Status update!", "narrator");
    works = false;
    speech->speak("Not raised", "narrator");
    EXPECT_EQ(raised, (std::vector<std::wstring>{L"Status update!", L"Not raised"}));
    EXPECT_EQ(game_voices->texts(), (Calls{"Not raised"}));
    // The real lookup does not crash where the system has no screen reader or no such function.
    try {
        // Opening may succeed or throw UiaError, and both pass; another type of exception fails
        // the test.
        audio::UiaNotificationSpeech::open();
    } catch (const audio::UiaError&) {
    }
}

TEST_F(WindowsScreenReader, TheFirstScreenReaderThatAnswersSpeaksAndTheLogNamesTheOthers) {
    Calls asked;
    // asked is captured by reference to gather the order, but name by value, since the opener runs
    // after this lambda has returned and its parameter is gone.
    auto absent = [&](const char* name) {
        return audio::ScreenReaderPath{name, [&asked, name]() -> std::unique_ptr<Speech> {
                                           asked.push_back(name);
                                           throw std::runtime_error("not running");
                                       }};
    };
    auto present = [&](const char* name) {
        return audio::ScreenReaderPath{name, [&asked, name]() -> std::unique_ptr<Speech> {
                                           asked.push_back(name);
                                           return std::make_unique<SpeechRecorder>();
                                       }};
    };
    // JAWS answers, so UIA must not be asked: the search ends at the first opener that returns a
    // speech object.
    EXPECT_NE(audio::open_first_screen_reader({absent("NVDA"), present("JAWS"), present("UIA")}),
              nullptr);
    EXPECT_EQ(asked, (Calls{"NVDA", "JAWS"}));
    try {
        audio::open_first_screen_reader({absent("NVDA"), absent("JAWS"), absent("UIA")});
        ADD_FAILURE() << "no screen reader, yet one opened";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(),
                     "no screen reader answered (NVDA: not running; JAWS: not running; UIA: not "
                     "running)");
    }
}

}  // namespace
}  // namespace glimmerfen::test
