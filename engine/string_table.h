#pragma once
// The library's string table: display texts looked up by number. Read-only
// after load; any thread.

#include "framework/CString.h"

// The text with that id, empty when the table has none (at most 99 characters).
CString load_resource_string(int id);
