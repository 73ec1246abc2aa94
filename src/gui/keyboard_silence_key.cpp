#include "gui/keyboard_silence_key.h"

#include <wx/utils.h>

namespace glimmerfen {

bool KeyboardSilenceKey::held() {
    return wxGetKeyState(WXK_CONTROL);
}

}  // namespace glimmerfen
