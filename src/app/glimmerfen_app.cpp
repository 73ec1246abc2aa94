#include "app/glimmerfen_app.h"

#include <wx/msgdlg.h>

#include <exception>
#include <iostream>

#include "app/check_for_updates.h"
#include "app/stack_trace.h"
#include "audio/audio_system.h"
#include "gui/glimmerfen_frame.h"
#include "gui/keyboard_silence_key.h"
#include "gui/login_dialog.h"
#include "online/online_services.h"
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
        initialize_game_state();
        load_game_state();
        install_silence_key(std::make_unique<KeyboardSilenceKey>());
        audio::initialize_audio();
        collect_palace_resources();
        embedded_service_ = start_online_services();
        LocalOutbox outbox = embedded_service_ ? embedded_service_->outbox_dir() : std::nullopt;
        auto* frame = new GlimmerfenFrame([outbox](wxWindow* parent) {
            return run_login_dialog(parent, online_services().auth, outbox);
        });
        if (!frame->logged_in) {
            embedded_service_.reset();
            release_seams();
            return false;
        }
        frame->Show();
        return true;
    } catch (...) {
        report_fatal_error(current_exception_text());
        release_seams();
        return false;
    }
}

// Sentences still queued are dropped and the speech threads end, and the keyboard is let go,
// while the toolkit and the audio device are still there.
void GlimmerfenApp::release_seams() {
    install_speech(nullptr);
    install_silence_key(nullptr);
}

int GlimmerfenApp::OnExit() {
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
