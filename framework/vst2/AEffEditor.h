#pragma once
// Plug-in side base of an effect's editor. The effect's dispatcher routes
// the host's editor opcodes here. UI thread only.

#include "framework/vst2/vst2_abi.h"

class AudioEffect;

class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect = nullptr) : effect(effect) {}
    virtual ~AEffEditor() = default;

    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    // Hands out the editor's size; the rectangle stays owned by the editor.
    virtual bool getRect(ERect** rect) {
        *rect = nullptr;
        return false;
    }
    // ptr is the host's parent window.
    virtual bool open(void* ptr) {
        systemWindow = ptr;
        return false;
    }
    virtual void close() { systemWindow = nullptr; }
    virtual bool isOpen() const { return systemWindow != nullptr; }
    // Periodic call from the host; runs update() once after postUpdate().
    virtual void idle();
    virtual void update() {}
    virtual void postUpdate() { updateFlag = true; }

    // Key handlers answer 1 when they used the key.
    virtual VstInt32 onKeyDown(VstKeyCode& /*key*/) { return 0; }
    virtual VstInt32 onKeyUp(VstKeyCode& /*key*/) { return 0; }
    virtual bool setKnobMode(VstInt32 /*mode*/) { return false; }
    virtual bool onWheel(float /*distance*/) { return false; }

    AudioEffect* getEffect() const { return effect; }

protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
    bool updateFlag = false;
};
