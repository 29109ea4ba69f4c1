#pragma once
// The pictures of the built-in default skin (panel/default_skin/, drawn by
// its draw_pictures.py): one for every skin image the built-in faces ask
// for ("led", "button", "button_sm", "arrow_left", "arrow_right",
// "drop_down", "knob_med", "knob_sm", "switch_rotary", "vslider_med",
// "hslider_med", "bar_graph1", "lines"), each with its metadata as a
// skins folder's file would give it. They stand in for a picture that no
// skin has. UI thread only.

#include "framework/CString.h"

class CAnimBitmap;

// True when the name (no extension, any case) is one of them: the image
// then holds it, decoded for its kind, with its geometry.
bool load_built_in_picture(CAnimBitmap& image, const CString& name);
