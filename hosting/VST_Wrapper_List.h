#pragma once
// The process-wide list of loaded nested plug-ins, through which the one
// host callback finds the wrapper a call belongs to: by the calling effect,
// else (a plug-in inside its entry point, which has no effect yet) by the
// load running on the calling thread. A fixed array of atomic slots, read
// without a lock from any thread; wrappers join and leave it on their UI
// thread, and leaving waits for the host calls other threads are making
// through the slot, so no call reaches a wrapper that is gone.

#include "framework/vst2/vst2_abi.h"

#include <atomic>
#include <cstdint>

class VST_Wrapper;

// The function every nested plug-in's entry point is given.
VstIntPtr audio_master_callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                float opt);

class VST_Wrapper_List {
public:
    static constexpr int capacity = 1024;

    static VST_Wrapper_List& Instance();

    // UI thread of the wrapper: false when every slot is taken.
    bool Add(VST_Wrapper* wrapper);
    // Any thread (the loader): from now on calls of this effect reach the
    // wrapper.
    void SetEffect(VST_Wrapper* wrapper, AEffect* effect);
    // UI thread of the wrapper: no call reaches it once this returns.
    void Remove(VST_Wrapper* wrapper);
    bool Contains(const VST_Wrapper* wrapper) const;
    int Count() const;

    // Any thread: the wrapper of the calling effect, or of the load running
    // on this thread, answers; 0 when there is none.
    VstIntPtr DispatchHostCall(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                               float opt);
    // UI thread: the marks that host calls on other threads left on this
    // thread's wrappers are acted on (CCorvaluneAppBase::PumpMessages).
    void DrainHostMarks();

private:
    struct slot {
        std::atomic<VST_Wrapper*> wrapper{nullptr};
        std::atomic<AEffect*> effect{nullptr};
        std::atomic<uint64_t> ui_thread{0};
        std::atomic<int> calls{0}; // host calls in progress through the slot
    };

    slot* find(const VST_Wrapper* wrapper);
    const slot* find(const VST_Wrapper* wrapper) const;

    slot slots_[capacity];
};
