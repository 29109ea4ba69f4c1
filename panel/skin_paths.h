#pragma once
// Image and skin names come from patches: they name files inside the skins
// folder only. "\" and "/" separate components; a name with a drive letter
// or a leading separator keeps only its last component; "." and ".."
// components are refused. The answer uses "\" separators.

#include "framework/CString.h"

// False for a refused name; an empty name gives an empty path.
bool skin_relative_path(const CString& name, CString& path);
