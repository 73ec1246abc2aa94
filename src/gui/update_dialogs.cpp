/*
 * Puts the update's question, download progress and closing notice before the player in modal
 * wxWidgets boxes. The first progress report creates the progress dialog, later reports move the
 * same one, and download_finished destroys it, so a new download would start with a new dialog.
 * The caller learns the player's choice from the returned bools.
 */
#include "gui/update_dialogs.h"

#include <wx/msgdlg.h>
#include <wx/progdlg.h>

#include <cstdio>

namespace glimmerfen {

namespace {

constexpr int PROGRESS_RANGE = 1000;

std::string megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1'000'000.0);
    return text;
}

}  // namespace

std::string download_progress_text(std::uint64_t done, std::uint64_t total) {
    if (total == 0) {
        return "Downloading the update: " + megabytes(done) + " so far";
    }
    return "Downloading the update: " + megabytes(done) + " of " + megabytes(total);
}

// Defined here because the header only forward-declares wxProgressDialog, and the unique_ptr needs
// the full type to delete it.
UpdateDialogs::UpdateDialogs() = default;
UpdateDialogs::~UpdateDialogs() = default;

bool UpdateDialogs::offer_update(const std::string& current, const std::string& offered) {
    const std::string text =
        "Update available!\nCurrent: " + current + "\nNew: " + offered + "\n\nDownload update?";
    return wxMessageBox(wxString::FromUTF8(text), "Update Available", wxYES_NO | wxICON_QUESTION) ==
           wxYES;
}

bool UpdateDialogs::download_progress(std::uint64_t done, std::uint64_t total) {
    const wxString text = wxString::FromUTF8(download_progress_text(done, total));
    if (!progress_) {
        progress_ = std::make_unique<wxProgressDialog>(
            "Downloading Update", text, PROGRESS_RANGE, nullptr,
            wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_ELAPSED_TIME | wxPD_REMAINING_TIME);
    }
    // With an unknown total there is no share to show, so the bar only pulses. Pulse and Update
    // both return false once the player cancels.
    if (total == 0) {
        return progress_->Pulse(text);
    }
    // Capping done at total keeps the share within the range: 3 MB of 12 MB gives 250, and 13 MB
    // of 12 MB gives 1000, lowered to 999 below.
    const int value =
        static_cast<int>(std::min<std::uint64_t>(done, total) * PROGRESS_RANGE / total);
    // The full range would close the dialog before the download is checked.
    return progress_->Update(std::min(value, PROGRESS_RANGE - 1), text);
}

void UpdateDialogs::download_finished() {
    progress_.reset();
}

void UpdateDialogs::update_started() {
    wxMessageBox(
        "Update downloaded! The game will close and update automatically.\n\n"
        "After the update completes, please start the game again manually.",
        "Update Complete", wxOK | wxICON_INFORMATION);
}

}  // namespace glimmerfen
