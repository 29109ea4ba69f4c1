#pragma once
// What every instance needs of the process, done once: the module types
// bound to their classes, the stored class names known, the registry's file
// types, the skins. Hosts open instances on several threads at once: the
// first does the work, the others wait until it is done. UI thread of any
// instance.

void run_process_start_up();
