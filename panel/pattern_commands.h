#pragma once
// What the sequencer buttons of a pattern sequencer's panel ask of its
// document: the sequencer's document class implements it. UI thread only.

class CWnd;

class pattern_commands {
public:
    virtual ~pattern_commands() = default;
    // Clears the current pattern (the argument is the sequencer's own).
    virtual void ClearPattern(int how) = 0;
    // Asks where to copy the current pattern, then copies it; the question
    // goes over the owner window (none: anywhere).
    virtual void CopyPatternDialog(CWnd* owner) = 0;
};
