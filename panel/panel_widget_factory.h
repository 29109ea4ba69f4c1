#pragma once
// The panel's maker of the default widgets parameters describe: each kind
// of description becomes its widget, watching the parameter (a knob's or
// button's mapper watches it), and a group holds its children in their
// cells, a spin button taking the group's edit box as its buddy. Installed
// once at start-up. UI thread only.

#include "document/widget_factory.h"

class CMyEdit;

class panel_widget_factory : public widget_factory {
public:
    CVisualOb* create(const widget_layout& layout, generic_parameter& param) override;

private:
    // buddy: the edit box of the group being built, for a spin button.
    CVisualOb* make(const widget_layout& layout, generic_parameter& param, CMyEdit* buddy);
};

// Installs the factory for the process (once; later calls do nothing).
void install_panel_widget_factory();
