#pragma once
// The panel's maker of the visuals the document side asks for: panel
// views of containers with their scrolling windows and program selectors,
// frames of modules, self-sizing groups of sub-containers, sub-panels,
// wires and labels. Installed once at start-up. UI thread only.

// Installs the maker and the owned-flag setter of GUI module types;
// calling it again does nothing.
void install_panel_visuals();
