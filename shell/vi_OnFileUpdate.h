#pragma once
// The document's file-update walk: every object it is handed gets its
// OnFileUpdate, and a container's objects are walked in turn, all the way
// down (a nested plug-in may sit in a sub-container). UI thread.

#include "engine/Notifier.h"

class CContainer;

class vi_OnFileUpdate : public NodeVisitor {
public:
    void VisitDocOb(CDocOb* ob) override;

private:
    CContainer* entered_ = nullptr; // whose walk hands it to us first
};
