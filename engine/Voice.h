#pragma once
// One voice of a container: the modules it runs, in order. Voice 0 holds
// every module the document built; further voices hold clones of the
// polyphonic ones. A voice owns its modules and deletes them with itself.
//
// Engine's thread (the building thread during the build).

#include <cstdint>
#include <vector>

class QvAudioMaster;
class ug_base;
class ug_container;

class Voice {
public:
    explicit Voice(int32_t index) : index(index) {}
    ~Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // Appends the module; the voice owns it from now on.
    void AddModule(ug_base* module);
    // Every module in order: engine, voice number = index, open. The voice
    // is then open and not suspended.
    void Open(QvAudioMaster* engine);
    // Every module's close, last first.
    void Close();
    // For an open voice: every module whose program container is container
    // gets the program change at the engine's slice end.
    void SendProgramChange(ug_container* container, int32_t program);

    std::vector<ug_base*> modules;
    int32_t index;
    bool open = false;
    bool suspended = false;
};
