// The dialog role as screen readers on Windows (NVDA, JAWS, Narrator) ask for it, through MSAA:
// a dialog of the game answers ROLE_SYSTEM_DIALOG, so that they read its texts when it opens.
// Needs a display: tools/windows/smoke_test.sh runs it under Wine on its own.
#include <wx/msw/wrapwin.h>

// After windows.h, which it needs.
#include <oleacc.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/init.h>
#include <wx/stattext.h>

#include <cstdio>

#include "gui/dialog_role.h"

namespace {

class CheckApp : public wxApp {
  public:
    bool OnInit() override { return true; }
};

long role_of(HWND window) {
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&accessible))) ||
        !accessible) {
        return -1;
    }
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role;
    VariantInit(&role);
    const HRESULT asked = accessible->get_accRole(self, &role);
    accessible->Release();
    return SUCCEEDED(asked) && role.vt == VT_I4 ? role.lVal : -1;
}

}  // namespace

int main(int argc, char** argv) {
    wxApp::SetInstance(new CheckApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "wx could not start (is there a display?)\n");
        return 2;
    }
    wxTheApp->CallOnInit();
    auto* dialog = new wxDialog(nullptr, wxID_ANY, "Pets");
    new wxStaticText(dialog, wxID_ANY, "No pets yet. Visit the Diamond Shop to get some!");
    const long before = role_of(dialog->GetHWND());
    glimmerfen::give_dialog_role(dialog);
    dialog->Show();
    const long after = role_of(dialog->GetHWND());
    dialog->Destroy();
    wxTheApp->OnExit();
    wxEntryCleanup();

    std::printf(
        "MSAA role of a game dialog: %ld before, %ld with the dialog role (%ld is a dialog)\n",
        before, after, static_cast<long>(ROLE_SYSTEM_DIALOG));
    return after == ROLE_SYSTEM_DIALOG ? 0 : 1;
}
