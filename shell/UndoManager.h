#pragma once
// The undo front: panel and document commands pass through it with a text
// that would describe them for undo. The plug-in records nothing, so both
// queries answer false and the text is ignored. The panel's form (a visual
// object, a command id and a point) joins when the panel has its visual
// objects. UI thread.

#include "framework/CString.h"

class CCorvaluneAppBase;
class CDocOb;

class UndoManager {
public:
    explicit UndoManager(CCorvaluneAppBase* app) : app_(app) {}

    // The object's command operation with the id.
    void DoCommand(CDocOb* ob, int command_id, const CString& description);
    bool CanUndo() const { return false; }
    bool CanRedo() const { return false; }

    CCorvaluneAppBase* GetApplication() const { return app_; }
    bool IsEnabled() const { return enabled_ != 0; }

private:
    int enabled_ = 1;
    CCorvaluneAppBase* app_;
};
