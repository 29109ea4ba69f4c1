#pragma once
// The text the patch player library carries (examples/player_marker.cpp).
// qvpatch's plug-in form replaces a NAME.so that holds it, a copy of the
// player it made before, and refuses to replace any other library unless
// told to.
#define QV_PLAYER_MARKER "corvalune patch player: NAME.so plays NAME.dat"
