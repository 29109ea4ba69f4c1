#pragma once
// The panel's stored classes, made known to archives once per process.

void register_panel_classes();
