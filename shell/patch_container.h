#pragma once
// The interface lives with the document model, whose container implements it.
#include "document/patch_container.h"
