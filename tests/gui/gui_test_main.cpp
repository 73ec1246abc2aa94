// Runs GoogleTest inside a live wx application, with every modal dialog and message box
// intercepted: one a test does not expect fails the test and is cancelled instead of blocking.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <cstdio>

#include "gui_testing.h"

namespace {

class TestApp : public wxApp {
  public:
    bool OnInit() override { return true; }
};

class UnexpectedDialogHook : public wxModalDialogHook {
  protected:
    // A value other than wxID_NONE makes ShowModal return it at once without showing the dialog,
    // so the calling code carries on as if the user had cancelled.
    int Enter(wxDialog* dialog) override {
        ADD_FAILURE() << "unexpected modal dialog: " << dialog->GetTitle().utf8_string();
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();  // test discovery runs without a display
    }
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "wx could not start (is there a display?)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func,
                          const wxString& cond, const wxString& msg) {
        ADD_FAILURE() << "wx assert " << cond.utf8_string() << " " << msg.utf8_string() << " at "
                      << file.utf8_string() << ":" << line << " in " << func.utf8_string();
    });
    UnexpectedDialogHook unexpected;
    // wx asks the hook registered last first, so the hook that wxTEST_DIALOG registers inside a
    // test answers its expected dialogs before this one is reached.
    unexpected.Register();
    int result = RUN_ALL_TESTS();
    unexpected.Unregister();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}

void pump_events(int milliseconds) {
    wxStopWatch watch;
    // The condition comes after the body, so pump_events(0) still makes one full pass; TearDown
    // counts on that.
    do {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxMilliSleep(5);
    } while (watch.Time() < milliseconds);
}

#include <wx/toplevel.h>

#include "frame_fixture.h"

namespace glimmerfen::test {

GlimmerfenFrame* new_frame(GlimmerfenFrame::LoginStep login_step) {
    auto* frame = new GlimmerfenFrame(std::move(login_step));
    // game_timer is touched only after a successful login. Stopping it keeps its ticks from
    // reaching the game whenever a test pumps events.
    if (frame->logged_in) {
        frame->game_timer->Stop();
    }
    return frame;
}

void GuiTest::TearDown() {
    for (wxWindow* window : wxTopLevelWindows) {
        window->Destroy();
    }
    // Destroy merely queues a top-level window for deletion, which also keeps the list intact
    // during the loop above. This single pass deletes the queued windows before the base fixture
    // is torn down.
    pump_events(0);
    RulesTest::TearDown();
}

}  // namespace glimmerfen::test
