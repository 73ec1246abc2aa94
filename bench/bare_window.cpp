// The yardstick for the game's start: a plain wxWidgets window with a few buttons and nothing
// else to do, so that the time to its first window is what the toolkit itself costs on this
// machine. bench/startup_bench.sh starts it beside the game.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/sizer.h>

// Not in an anonymous namespace: wxIMPLEMENT_APP declares wxGetApp() for it.
class BareApp : public wxApp {
  public:
    bool OnInit() override {
        auto* frame =
            new wxFrame(nullptr, wxID_ANY, "Bare window", wxDefaultPosition, wxSize(450, 400));
        auto* column = new wxBoxSizer(wxVERTICAL);
        for (const char* label : {"Login", "Register New Account", "Continue", "Logout"}) {
            column->Add(new wxButton(frame, wxID_ANY, label), 0, wxALL | wxALIGN_CENTER, 10);
        }
        frame->SetSizer(column);
        frame->Centre();
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(BareApp);
