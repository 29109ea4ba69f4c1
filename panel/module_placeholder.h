#pragma once
// What a module without a panel face of its own shows until it has one:
// nothing, but it goes with the module like any visual. UI thread only.

#include "panel/CPaintObject.h"

class module_placeholder : public CPaintObject {
public:
    explicit module_placeholder(CDocOb* module) : CPaintObject(module) {}
    ~module_placeholder() override { Close(); }
    CSize GetPreferredSize() override { return {0, 0}; }
};
