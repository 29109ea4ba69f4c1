#pragma once
// Makes the classes a plug-in document may name known to archives: the
// document model's and the shell's own (imbedded_file). Idempotent; the
// application calls it before it loads a document.
void register_shell_classes();
