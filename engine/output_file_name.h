#pragma once
// The name under which a recorder may write a file. A patch names the file,
// so it may only make a plain file in the kind's folder: the last component
// of the name (after any "/" or "\"), with "." and the kind appended unless
// it already ends so. None (empty) for a name that leaves nothing usable:
// empty, ".", "..", or holding a NUL or a ':'.

#include "framework/CString.h"

CString confine_output_name(const CString& name, const CString& kind);
