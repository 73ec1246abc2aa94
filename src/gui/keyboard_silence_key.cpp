#include "gui/keyboard_silence_key.h"

#include <wx/event.h>
#include <wx/utils.h>

#include <vector>

#include "rules/seams/speech.h"

#ifdef __WXGTK__
#include <gdk/gdk.h>
#endif
#ifdef __WXMSW__
#include <wx/msw/wrapwin.h>
#endif

namespace glimmerfen {

KeyboardSilenceKey::KeyboardSilenceKey() {
    wxEvtHandler::AddFilter(this);
}

KeyboardSilenceKey::~KeyboardSilenceKey() {
    wxEvtHandler::RemoveFilter(this);
}

bool KeyboardSilenceKey::held() {
    // The queue first, so that the press of a key still held is counted too.
    const bool tapped = tap_waiting();
    return tapped || wxGetKeyState(WXK_CONTROL);
}

int KeyboardSilenceKey::FilterEvent(wxEvent& event) {
    if (event.GetEventType() != wxEVT_CHAR_HOOK) {
        return Event_Skip;
    }
    auto& key = static_cast<wxKeyEvent&>(event);
    if (key.GetKeyCode() != WXK_CONTROL) {
        return Event_Skip;
    }
    if (!counted(static_cast<std::uint32_t>(key.GetTimestamp()))) {
        silence_speech();
    }
    return Event_Processed;
}

// Event times wrap around after 49 days: compared as a difference, not as numbers.
bool KeyboardSilenceKey::counted(std::uint32_t event_time) const {
    return last_counted_ && static_cast<std::int32_t>(event_time - *last_counted_) <= 0;
}

#if defined(__WXGTK__)

bool KeyboardSilenceKey::tap_waiting() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) {
        return false;
    }
    // Takes every event the window has not handled yet and puts them back in the same order:
    // only the silence key is looked at; the rest reach the window as if never touched.
    std::vector<GdkEvent*> waiting;
    while (GdkEvent* each = gdk_display_get_event(display)) {
        waiting.push_back(each);
    }
    bool tapped = false;
    for (GdkEvent* each : waiting) {
        if (each->type == GDK_KEY_PRESS &&
            (each->key.keyval == GDK_KEY_Control_L || each->key.keyval == GDK_KEY_Control_R) &&
            !counted(each->key.time)) {
            last_counted_ = each->key.time;
            tapped = true;
        }
    }
    for (GdkEvent* each : waiting) {
        gdk_display_put_event(display, each);
        gdk_event_free(each);
    }
    return tapped;
}

#elif defined(__WXMSW__)

bool KeyboardSilenceKey::tap_waiting() {
    DWORD process = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &process);
    // The low bit tells of a press since the last look, so a tap between two looks counts.
    const SHORT state = GetAsyncKeyState(VK_CONTROL);
    if (process != GetCurrentProcessId() || !(state & 0x8001)) {
        return false;
    }
    last_counted_ = static_cast<std::uint32_t>(GetTickCount());
    return true;
}

#else

bool KeyboardSilenceKey::tap_waiting() {
    return false;
}

#endif

}  // namespace glimmerfen
