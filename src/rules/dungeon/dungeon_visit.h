#pragma once

namespace glimmerfen {

// Going into the dungeon settles what the palace guards made so far and leaves the palace; the
// dungeon's music plays until the player leaves. Both speak their sentence and save.
void enter_dungeon();
void leave_dungeon();

}  // namespace glimmerfen
