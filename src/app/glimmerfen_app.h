#pragma once

#include <wx/app.h>

#include "gui/dialog_role.h"

#include <memory>
#include <string>

namespace glimmerfen {

class EmbeddedService;
class ServiceStartup;
namespace audio {
class AudioStartup;
}

class GlimmerfenApp : public wxApp {
  public:
    GlimmerfenApp();
    ~GlimmerfenApp() override;
    bool OnInit() override;
    int OnExit() override;
    bool OnExceptionInMainLoop() override;
    void OnUnhandledException() override;

  private:
    // The login window first; the services and the audio come up beside it.
    bool start_game();
    void end_start_ups();
    void release_seams();

    DialogRoleHook dialog_role_hook_;
    std::unique_ptr<audio::AudioStartup> audio_startup_;
    std::unique_ptr<ServiceStartup> service_startup_;
    // The game's own service when no service URL is set; it runs as long as the game.
    std::unique_ptr<EmbeddedService> embedded_service_;
};

// Prints the failure and shows it in the "Glimmerfen Error" box; a box that cannot be shown is
// passed over.
void report_fatal_error(const std::string& error_text);

// The text of the exception being handled, for use inside a catch block.
std::string current_exception_text();

}  // namespace glimmerfen
