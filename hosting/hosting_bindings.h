#pragma once
// Binds the hosting module classes to their registered types.

class ModuleRegistry;

void bind_hosting_modules(ModuleRegistry& r);
// The stored classes of the hosting modules (the archive's class table).
void register_hosting_classes();
