#pragma once
// For modules of a fixed pin list that hand their own value ends to their
// feature plugs: their destructors run before the plugs go, so the plugs
// must first forget the ends they were given.
//
// UI thread only.

class CUG;

void forget_supplied_ends(CUG* module);
