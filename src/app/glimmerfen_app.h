#pragma once

#include <wx/app.h>

#include <string>

namespace glimmerfen {

class GlimmerfenApp : public wxApp {
  public:
    bool OnInit() override;
    bool OnExceptionInMainLoop() override;
    void OnUnhandledException() override;
};

// Prints the failure and shows it in the "Glimmerfen Error" box; a box that cannot be shown is
// passed over.
void report_fatal_error(const std::string& error_text);

// The text of the exception being handled, for use inside a catch block.
std::string current_exception_text();

}  // namespace glimmerfen
