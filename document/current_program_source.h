#pragma once
// What a panel control needs of the container that holds it: the program
// the container has selected. The document container implements it; tests
// use a double. UI thread only.

class current_program_source {
public:
    // The selected program (the container keeps a signed 16-bit number).
    virtual int GetCurrentPatch() = 0;

protected:
    ~current_program_source() = default;
};
