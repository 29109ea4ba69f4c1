// The interface version a module library answers, for the test module
// libraries as the Windows test program builds them: Windows builds load
// no library without it.

#include "hosting/qv_module_abi.h"

// Not marked for export: a library with no marked export exports all its
// functions, as module_library.cpp expects of the link.
extern "C" int32_t qvm_abi_version() { return QVM_ABI_VERSION; }
