/*
 * Starts wxWidgets from a plain main, turning an exception that escapes wxEntry into exit code 1.
 */
#include <wx/app.h>

#include "app/glimmerfen_app.h"

wxIMPLEMENT_APP_NO_MAIN(glimmerfen::GlimmerfenApp);

int main(int argc, char** argv) {
    try {
        return wxEntry(argc, argv);
    } catch (...) {
        glimmerfen::report_fatal_error(glimmerfen::current_exception_text());
        return 1;
    }
}
