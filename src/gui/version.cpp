/*
 * Reads the version text from the resource folder and strips the blanks around it. When the file
 * is missing, a message box comes up before a fixed text is returned, so a call can block on the
 * player.
 */
#include "gui/version.h"

#include <wx/msgdlg.h>

#include <fstream>
#include <sstream>

#include "rules/support/paths.h"

namespace glimmerfen {

namespace {

constexpr const char* OUTDATED_TEXT =
    "This appears to be an outdated version of Glimmerfen.\n"
    "\n"
    "Recent updates include:\n"
    "• Fixed gift system (no more account corruption)\n"
    "• Fixed library spell learning\n"
    "• New team system\n"
    "• Player search improvements\n"
    "\n"
    "Please download the latest version or run from source code.";

// "4.1.0\r\n" gives "4.1.0". Text of blanks alone returns early, because substr would throw on a
// start of npos.
std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n\f\v";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::string get_version() {
    const auto path = resource_dir() / "version.txt";
    std::error_code error;
    // The error_code overload does not throw; a failed check counts as a missing file.
    if (!std::filesystem::exists(path, error)) {
        wxMessageBox(wxString::FromUTF8(OUTDATED_TEXT), "Update Available",
                     wxOK | wxICON_INFORMATION);
        return "OUTDATED - Please Update";
    }
    std::ifstream file(path, std::ios::binary);
    // The file exists but cannot be opened: a fixed version is returned without a message.
    if (!file) {
        return "4.0.0";
    }
    std::stringstream content;
    content << file.rdbuf();
    return trimmed(content.str());
}

}  // namespace glimmerfen
