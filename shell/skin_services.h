#pragma once
// Binds the skin registry to the documents (their skin block) and the
// containers (skins by name), and gives it the skins folder beside the
// library. Once per process, at start-up, before any patch loads.

#include "framework/CString.h"

void install_skin_services(const CString& library_folder);

// The "skins" folder in the library's folder when it exists; empty else.
CString skins_folder_beside(const CString& library_folder);
