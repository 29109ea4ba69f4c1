#pragma once
// The undo front: panel and document commands pass through it with a text
// that would describe them for undo. The plug-in records nothing, so both
// queries answer false and the text is ignored. UI thread.

#include "framework/CString.h"

class CCorvaluneAppBase;
class CDocOb;
class CVisualOb;

class UndoManager {
public:
    explicit UndoManager(CCorvaluneAppBase* app) : app_(app) {}

    // The object's command operation with the id.
    void DoCommand(CDocOb* ob, int command_id, const CString& description);
    // The visual object's command operation with the id and the point (in
    // its own coordinates).
    void DoVisualCommand(CVisualOb* ob, int command_id, const CString& description, int x, int y);
    bool CanUndo() const { return false; }
    bool CanRedo() const { return false; }

    CCorvaluneAppBase* GetApplication() const { return app_; }
    bool IsEnabled() const { return enabled_ != 0; }

private:
    int enabled_ = 1;
    CCorvaluneAppBase* app_;
};
