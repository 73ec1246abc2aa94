#pragma once

// Include this instead of <wx/testing.h>: expectations a dialog test sets up with wxTEST_DIALOG
// then report their failures through GoogleTest.
#include <gtest/gtest.h>
#include <wx/modalhook.h>

#include <wx/testing.h>

class GTestModalHook : public wxTestingModalHook {
  public:
    using wxTestingModalHook::wxTestingModalHook;

  protected:
    void ReportFailure(const wxString& failure) override { ADD_FAILURE() << failure.utf8_string(); }
    // An unexpected dialog is cancelled rather than left to block the run.
    int Enter(wxDialog* dialog) override {
        int result = wxTestingModalHook::Enter(dialog);
        return result == wxID_NONE ? wxID_CANCEL : result;
    }
};

#undef wxTEST_DIALOG_HOOK_CLASS
#define wxTEST_DIALOG_HOOK_CLASS GTestModalHook

// Lets timers and pending events run for about the given time.
void pump_events(int milliseconds);
