#pragma once
// The default widget of a parameter, described as data. The parameter side
// decides which widgets make up a default control and with which arguments;
// the panel turns the description into real widgets. Keeping the two apart
// lets the document model choose widgets without knowing how they draw.
// UI thread only.

#include "framework/CString.h"

#include <cstdint>
#include <vector>

class CVisualOb;
class generic_parameter;

// Visual-object flags a default control carries.
enum : uint32_t {
    VF_OWNED_BY_PARENT = 0x100, // deleted when the parent closes
    VF_DEFAULT_CONTROL = 0x800,
};

struct widget_layout {
    enum kind_t {
        edit,          // CMyEdit (style = data type), watching the parameter
        spin_button,   // CMySpinButtonCtrl, watching; buddy = the group's edit
        combobox,      // CMyCombobox, watching; width_chars
        bmp_ctrl,      // CMyBmpCtrl (appearance) driven by a control_mapper_bmc_param
        browse_button, // CMyBrowseButton, watching
        text_label,    // CMyTextLabel (text, text_colour), watching
        param_msg_map, // ParamMsgMap of map_kind over the parameter
        group,         // CGroup holding children at (row, column)
        text_button,   // CMyTextButton (text; text_colour on, off_colour off; toggle), watching
    };
    kind_t kind = edit;
    uint32_t flags = 0; // visual flags, set on
    int id = 0;         // control id; 0 when none is given
    int row = 0, column = 0;
    int style = 0;       // edit: the parameter's data type
    int size_hint = -1;  // edit
    int width_chars = 3; // combobox
    CString appearance;  // bmp_ctrl skin image name
    bool toggle = false; // bmp_ctrl flag byte; text_button toggle
    int map_kind = 0;    // param_msg_map
    CString text;        // text_label
    uint32_t text_colour = 0;
    uint32_t off_colour = 0; // text_button
    // As a colour above: the one the skin gives the widget's font category.
    static constexpr uint32_t skin_colour = 0xFFFFFF;
    int width = 0, height = 0; // text_button rectangle
    std::vector<widget_layout> children; // group
};

// Builds widgets from a description and binds them to the parameter. The
// caller owns what it returns (none when it cannot build the kind).
class widget_factory {
public:
    virtual ~widget_factory() = default;
    virtual CVisualOb* create(const widget_layout& layout, generic_parameter& param) = 0;
};

// The panel installs its factory once at start-up; until then default
// controls are none. Answers the previous factory (not owned).
widget_factory* set_widget_factory(widget_factory* factory);
widget_factory* current_widget_factory();
