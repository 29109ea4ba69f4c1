// Marks the patch player, so that qvpatch knows its copies from other
// libraries in a plug-in folder.
#include "tools/qvpatch/player_marker.h"

__attribute__((used)) static const char player_marker[] = QV_PLAYER_MARKER;
