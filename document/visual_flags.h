#pragma once
// The flag word of visual objects, one for all classes; bits not named here
// are free or private to a class. The document side names a few of its own
// (document_visuals.h, widget_factory.h: 0x2, 0x4, 0x100, 0x800, 0x100000).

#include "document/document_visuals.h"
#include "document/widget_factory.h"

#include <cstdint>

enum : uint32_t {
    VF_CENTRE_IN_CELL = 0x4,            // in a group cell: centred across the column
    VF_OPEN = 0x8,                      // only open children paint and repaint
    VF_FILL_CELL_WIDTH = 0x10,          // in a group cell: takes the column width
    VF_KEEPS_OWN_SIZE = 0x20,           // a frame grows to this child
    VF_READ_ONLY = 0x40,                // edit boxes
    VF_DRAG_MOVABLE = 0x200,            // moves with a dragged selected sibling
    VF_REPAINT_ON_NOTICE = 0x400,       // repaints on notices 9 and 36
    VF_FILL_CELL_HEIGHT = 0x800,        // in a group cell: takes the row height
    VF_MOUSE_TRANSPARENT = 0x1000,      // not found by ChildFromPoint unless a descendant is
    VF_MENU_FROM_PARENT = 0x2000,       // the parent fills the context menu
    VF_TOOL_TIP = 0x4000,               // shows a tool tip
    VF_ACCEPTS_FOCUS = 0x10000,
    VF_REPAINT_WINDOW_ON_MOVE = 0x40000, // a window invalidates itself after SetRect
    VF_TOOL_TIP_FROM_PARENT = 0x80000,  // the tool tip text is the parent's
    VF_SIZE_TO_CONTENT = 0x200000,      // FitToContent resizes to the preferred size
};
