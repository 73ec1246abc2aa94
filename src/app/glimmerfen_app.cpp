#include "app/glimmerfen_app.h"

#include <wx/msgdlg.h>

#include <exception>
#include <iostream>

#include "app/check_for_updates.h"
#include "app/stack_trace.h"
#include "audio/audio_startup.h"
#include "gui/glimmerfen_frame.h"
#include "gui/keyboard_silence_key.h"
#include "gui/login_dialog.h"
#include "online/service_startup.h"
#include "rules/legacy_save.h"
#include "rules/palace/palace.h"
#include "rules/seams/silence_key.h"
#include "rules/seams/speech.h"
#include "rules/state/game_state.h"

namespace glimmerfen {

std::string current_exception_text() {
    try {
        throw;
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "unknown error";
    }
}

void report_fatal_error(const std::string& error_text) {
    std::string message =
        "Error starting game:\n" + error_text + "\n\nFull traceback:\n" + stack_trace();
    std::cout << message << std::endl;
    try {
        if (wxTheApp) {
            wxMessageBox(wxString::FromUTF8(message), "Glimmerfen Error", wxOK | wxICON_ERROR);
        }
    } catch (...) {
    }
}

GlimmerfenApp::GlimmerfenApp() = default;
GlimmerfenApp::~GlimmerfenApp() = default;

bool GlimmerfenApp::OnInit() {
    // Before the first window, the update check's own.
    dialog_role_hook_.Register();
    try {
        if (check_for_updates()) {
            release_seams();
            return false;
        }
        if (start_game()) {
            return true;
        }
    } catch (...) {
        report_fatal_error(current_exception_text());
    }
    end_start_ups();
    embedded_service_.reset();
    release_seams();
    return false;
}

bool GlimmerfenApp::start_game() {
    initialize_game_state();
    load_game_state();
    install_silence_key(std::make_unique<KeyboardSilenceKey>());
    // The threads hand what they made to this one; only this thread touches the windows.
    PostToMainThread post = [this](std::function<void()> call) { CallAfter(std::move(call)); };
    audio_startup_ = std::make_unique<audio::AudioStartup>(post);
    collect_palace_resources();
    service_startup_ = std::make_unique<ServiceStartup>(start_services, post);
    // Only once the login window's loop runs, that is once the window is up and drawn: on two
    // cores the service's start (its password hashing) and the audio's would otherwise slow the
    // window they are meant to wait behind.
    CallAfter([this] {
        if (service_startup_ && audio_startup_) {
            service_startup_->begin();
            audio_startup_->begin();
        }
    });
    LoginConnection connection(*service_startup_, make_timer_countdown());
    auto* frame = new GlimmerfenFrame(
        [&connection](wxWindow* parent) { return run_login_dialog(parent, connection); });
    if (!frame->logged_in) {
        if (connection.failed()) {
            report_fatal_error(service_startup_->failure());
        }
        return false;
    }
    embedded_service_ = service_startup_->take_embedded();
    frame->Show();
    return true;
}

// A start still under way is abandoned (the service it started stops); the threads end here,
// while the application they post to is still whole.
void GlimmerfenApp::end_start_ups() {
    service_startup_.reset();
    audio_startup_.reset();
}

// Sentences still queued are dropped and the speech threads end, and the keyboard is let go,
// while the toolkit and the audio device are still there.
void GlimmerfenApp::release_seams() {
    install_speech(nullptr);
    install_silence_key(nullptr);
}

int GlimmerfenApp::OnExit() {
    end_start_ups();
    // The window's last save is done by now; the service may go.
    embedded_service_.reset();
    release_seams();
    return wxApp::OnExit();
}

bool GlimmerfenApp::OnExceptionInMainLoop() {
    report_fatal_error(current_exception_text());
    return false;
}

void GlimmerfenApp::OnUnhandledException() {
    report_fatal_error(current_exception_text());
}

}  // namespace glimmerfen
