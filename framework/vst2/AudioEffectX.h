#pragma once
// The extended effect base: events, pin properties, names, canDo, idle and
// the host-call helpers of the later interface versions.

#include "framework/vst2/AudioEffect.h"

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms = 16, VstInt32 numParams = 0);

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // Audio thread: the events stay valid until the next process call returns.
    virtual VstInt32 processEvents(VstEvents* /*events*/) { return 0; }

    virtual bool canParameterBeAutomated(VstInt32 /*index*/) { return true; }
    virtual bool string2parameter(VstInt32 /*index*/, char* /*text*/) { return false; }
    virtual bool getProgramNameIndexed(VstInt32 /*category*/, VstInt32 /*index*/, char* /*text*/) {
        return false;
    }
    virtual bool copyProgram(VstInt32 /*destination*/) { return false; }
    virtual bool beginSetProgram() { return false; }
    virtual bool endSetProgram() { return false; }

    virtual bool getInputProperties(VstInt32 /*index*/, VstPinProperties* /*properties*/) { return false; }
    virtual bool getOutputProperties(VstInt32 /*index*/, VstPinProperties* /*properties*/) { return false; }
    // kPlugCategSynth for an instrument, else kPlugCategUnknown.
    virtual VstPlugCategory getPlugCategory();

    virtual bool setBypass(bool /*on*/) { return false; }
    virtual bool setBlockSizeAndSampleRate(VstInt32 frames, float rate);
    virtual bool setProcessPrecision(VstInt32 /*precision*/) { return false; }
    virtual VstInt32 startProcess() { return 0; }
    virtual VstInt32 stopProcess() { return 0; }
    virtual VstInt32 getGetTailSize() { return 0; }
    virtual VstInt32 getNumMidiInputChannels() { return 0; }
    virtual VstInt32 getNumMidiOutputChannels() { return 0; }

    virtual bool getEffectName(char* /*name*/) { return false; }    // room for 32 bytes
    virtual bool getVendorString(char* /*text*/) { return false; }  // room for 64 bytes
    virtual bool getProductString(char* /*text*/) { return false; } // room for 64 bytes
    virtual VstInt32 getVendorVersion() { return 0; }
    virtual VstIntPtr vendorSpecific(VstInt32 /*index*/, VstIntPtr /*value*/, void* /*ptr*/, float /*opt*/) {
        return 0;
    }
    virtual VstInt32 canDo(char* /*text*/) { return 0; } // 1 yes, -1 no, 0 unknown
    virtual VstInt32 getVstVersion() { return 2400; }
    virtual VstInt32 fxIdle() { return 0; } // effIdle, UI thread

    void isSynth(bool on = true) { setFlag(effFlagsIsSynth, on); }
    void noTail(bool on = true) { setFlag(effFlagsNoSoundInStop, on); }

    // Host calls; any thread unless noted.
    VstTimeInfo* getTimeInfo(VstInt32 filter);   // null when the host has none
    bool sendVstEventsToHost(VstEvents* events); // audio thread
    bool wantEvents(VstInt32 filter = 1);        // audioMasterWantMidi
    bool needIdle();
    bool updateDisplay();
};
