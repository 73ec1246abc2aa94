// The dialog role as screen readers on Windows (NVDA, JAWS, Narrator) ask for it, through MSAA:
// a dialog of the game answers ROLE_SYSTEM_DIALOG, so that they read its texts when it opens.
// Needs a display: tools/windows/smoke_test.sh runs it under Wine on its own.
#include <wx/msw/wrapwin.h>

// After windows.h, which it needs.
#include <oleacc.h>

#include <wx/access.h>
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

long role_of(IAccessible* accessible) {
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role;
    VariantInit(&role);
    const HRESULT asked = accessible->get_accRole(self, &role);
    return SUCCEEDED(asked) && role.vt == VT_I4 ? role.lVal : -1;
}

// The role a screen reader reads: it sends the window WM_GETOBJECT and asks the object it gets
// back. Wine cannot hand that object across its marshalling even within one process, so when the
// window answered but the object does not arrive, the object it answered with is asked directly.
long role_of(wxDialog* dialog) {
    IAccessible* accessible = nullptr;
    const HRESULT found =
        AccessibleObjectFromWindow(dialog->GetHWND(), static_cast<DWORD>(OBJID_CLIENT),
                                   IID_IAccessible, reinterpret_cast<void**>(&accessible));
    if (SUCCEEDED(found) && accessible) {
        const long role = role_of(accessible);
        accessible->Release();
        return role;
    }
    std::printf("AccessibleObjectFromWindow: 0x%08lx\n", static_cast<unsigned long>(found));
    const LRESULT answered = SendMessageW(dialog->GetHWND(), WM_GETOBJECT, 0,
                                          static_cast<LPARAM>(static_cast<DWORD>(OBJID_CLIENT)));
    wxAccessible* own = dialog->GetAccessible();
    if (!answered || !own) {
        return -1;
    }
    // wxIAccessible is an IAccessible, declared without its base outside wx.
    return role_of(reinterpret_cast<IAccessible*>(own->GetIAccessible()));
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
    dialog->Show();
    const long before = role_of(dialog);
    glimmerfen::give_dialog_role(dialog);
    const long after = role_of(dialog);
    dialog->Destroy();
    wxTheApp->OnExit();
    wxEntryCleanup();

    std::printf(
        "MSAA role of a game dialog: %ld before, %ld with the dialog role (%ld is a dialog)\n",
        before, after, static_cast<long>(ROLE_SYSTEM_DIALOG));
    return after == ROLE_SYSTEM_DIALOG ? 0 : 1;
}
