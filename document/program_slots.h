#pragma once
// A parameter that keeps one value per program (a panel-control module):
// what a container's program copy asks of it. The panel-control module
// implements it. UI thread only.

class program_slots {
public:
    // Copies the value of program source into programs first..last (limited
    // to the slots; nothing when source has no slot).
    virtual void CopySlot(int source, int first, int last) = 0;

protected:
    ~program_slots() = default;
};
