#pragma once
// The document library's part of the module binding (see
// engine/ModuleRegistry.h): the plain module's document class.

class ModuleRegistry;

void bind_document_modules(ModuleRegistry& registry);
