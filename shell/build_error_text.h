#pragma once
// The text shown for an engine build that failed with QvException.

#include "framework/CString.h"

class QvException;
class CDocOb;
class ug_base;

CString build_error_text(const QvException& e);

// The document module a DSP module was built from. A module the engine made
// itself (an adder, a voice monitor) has none: then the first module that
// has one within 4 steps downstream stands for it. None when there is none.
CDocOb* reported_document_module(ug_base* module);
