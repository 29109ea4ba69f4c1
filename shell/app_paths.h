#pragma once
// How the plug-in names its own files. Paths are document paths (Windows
// separators; qv::native_path maps them where a file is opened).

#include "framework/CString.h"

// This library's folder, its separator kept ("...\").
CString get_plugin_folder();

// The module folder that belongs to a library file: the library's folder,
// then its file name without extension and a backslash ("...\Organ\" for
// "...\Organ.so"). For this library it is ModuleRegistry::GetDefaultFolder().
CString module_folder_of(const CString& library_path);

// A name from a patch or a file dialog made into a path: "." and the kind
// are appended when the name has no extension. An absolute path of this
// system (qv::is_native_absolute_path) is kept as it is, whether or not
// anything of that name exists yet. Another absolute name (a drive letter
// here, a rooted name without one on Windows) names a file of another
// machine: it is kept when something of that name exists (whatever it is:
// the reader then says why it refuses a FIFO there, and nothing is opened
// to find out), else the file is looked for by its last component in the
// module folder. Any other name that is empty or holds no ':' is put inside
// the module folder.
CString make_full_path(const CString& name, const CString& kind, const CString& module_folder);
// The same in this library's module folder.
CString make_full_path(const CString& name, const CString& kind);
