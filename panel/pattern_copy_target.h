#pragma once
// What the pattern-copy dialog asks of a pattern sequencer's document: the
// pattern it is on, and the copy. The sequencer's document class
// implements it and opens the dialog through panel_open_pattern_copy
// (panel_shell_hooks.h). UI thread only.

class Notifier;

class pattern_copy_target {
public:
    virtual ~pattern_copy_target() = default;
    virtual int GetCurrentPattern() = 0;
    // Pattern source into each of first..last.
    virtual void CopyPattern(int source, int first, int last) = 0;
    // Tells its listeners code 8 when the target goes (an open dialog
    // closes then).
    virtual Notifier* GetCopyTargetNotifier() = 0;
};
