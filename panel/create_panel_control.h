#pragma once
// Panel controls by kind number, as panel-control modules store them:
// 1 a push button, 2 a tinted image, 3 a joystick, 4 a feature-driven
// text label; other kinds make none. The caller adds, binds and opens
// what it gets. UI thread only.

class CVisualOb;

CVisualOb* create_panel_control(int kind);
