#pragma once
// The panel's maker of the visuals the document side asks for: panel
// views of containers, frames of modules, self-sizing groups of
// sub-containers. Installed once at start-up. UI thread only.

// Installs the maker and the owned-flag setter of GUI module types;
// calling it again does nothing.
void install_panel_visuals();
