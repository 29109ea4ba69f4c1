#pragma once
// Binds what the panel asks of the shell to the plug-in's own: the about
// text of the panel's document, the about box, the application's snap
// setting and the pattern-copy dialog. Once per process, at start-up.

void install_panel_shell_services();
