#pragma once
// Plug-in side base of a VST 2 effect: owns the effect record handed to the
// host, maps the basic dispatcher opcodes to virtual operations, and wraps
// every entry from the host so that no exception crosses into it.
//
// Threads: the dispatcher and the parameter calls come on the host's UI
// thread (some hosts also call setParameter from the audio thread); the
// process calls come on the host's audio thread.

#include "framework/vst2/vst2_abi.h"

#include <cstddef>

class AEffEditor;

// Copies at most max_len bytes of src and a terminating zero into dst (which
// has room for max_len + 1 bytes). A null src gives an empty text.
void vst_copy_text(char* dst, const char* src, size_t max_len);

class AudioEffect {
public:
    // The record starts with 1 input and 2 outputs, no flags, version 1.
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms = 16, VstInt32 numParams = 0);
    virtual ~AudioEffect(); // deletes the editor, when one is still set

    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // The record handed to the host; its object pointer leads back here.
    AEffect* getAeffect() { return &cEffect; }
    static AudioEffect* fromAeffect(AEffect* e) { return e ? static_cast<AudioEffect*>(e->object) : nullptr; }

    // Maps one opcode to the operations below. effClose is answered by the
    // entry wrapper, which calls close() and then deletes the effect.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}

    // effSetProgram reaches setProgram only for 0 <= program < numPrograms.
    virtual void setProgram(VstInt32 program) { curProgram = program; }
    virtual VstInt32 getProgram() { return curProgram; }
    virtual void setProgramName(char* /*name*/) {}
    virtual void getProgramName(char* name) { *name = 0; }

    virtual void setParameter(VstInt32 /*index*/, float /*value*/) {}
    virtual float getParameter(VstInt32 /*index*/) { return 0.0f; }
    virtual void getParameterLabel(VstInt32 /*index*/, char* label) { *label = 0; }
    virtual void getParameterDisplay(VstInt32 /*index*/, char* text) { *text = 0; }
    virtual void getParameterName(VstInt32 /*index*/, char* text) { *text = 0; }

    // isPreset: true for one program, false for the whole bank.
    virtual VstInt32 getChunk(void** /*data*/, bool /*isPreset*/ = false) { return 0; }
    virtual VstInt32 setChunk(void* /*data*/, VstInt32 /*byteSize*/, bool /*isPreset*/ = false) { return 0; }

    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(VstInt32 frames) { blockSize = frames; }
    float getSampleRate() const { return sampleRate; }
    VstInt32 getBlockSize() const { return blockSize; }

    // Audio thread. process adds into the outputs; processReplacing
    // overwrites them.
    virtual void process(float** /*inputs*/, float** /*outputs*/, VstInt32 /*sampleFrames*/) {}
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    virtual void processDoubleReplacing(double** /*inputs*/, double** /*outputs*/,
                                        VstInt32 /*sampleFrames*/) {}

    // Set-up of the record, usually from the derived constructor.
    void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    void setNumInputs(VstInt32 n) { cEffect.numInputs = n; }
    void setNumOutputs(VstInt32 n) { cEffect.numOutputs = n; }
    void setInitialDelay(VstInt32 frames) { cEffect.initialDelay = frames; }
    void setEffectVersion(VstInt32 v) { cEffect.version = v; }
    void canProcessReplacing(bool on = true) { setFlag(effFlagsCanReplacing, on); }
    void canDoubleReplacing(bool on = true) { setFlag(effFlagsCanDoubleReplacing, on); }
    void programsAreChunks(bool on = true) { setFlag(effFlagsProgramChunks, on); }
    void hasVu(bool on = true) { setFlag(effFlagsHasVu, on); }
    void hasClip(bool on = true) { setFlag(effFlagsHasClip, on); }
    void canMono(bool on = true) { setFlag(effFlagsCanMono, on); }
    void setFlag(VstInt32 flag, bool on) {
        cEffect.flags = on ? (cEffect.flags | flag) : (cEffect.flags & ~flag);
    }
    bool hasFlag(VstInt32 flag) const { return (cEffect.flags & flag) != 0; }

    // The effect owns its editor; setting one sets effFlagsHasEditor, null
    // clears it. A derived destructor that deletes the editor itself must
    // set it to null first.
    void setEditor(AEffEditor* e);
    AEffEditor* getEditor() const { return editor; }

    // Host calls; any thread. Without a host they answer 0.
    audioMasterCallback getAudioMaster() const { return audioMaster; }
    VstIntPtr hostCall(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);
    VstInt32 getMasterVersion(); // the host's VST version (2400 for 2.4), 0 without one
    // Sets the parameter, then tells the host (audioMasterAutomate).
    virtual void setParameterAutomated(VstInt32 index, float value);

protected:
    audioMasterCallback audioMaster;
    AEffEditor* editor = nullptr;
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 1024;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 curProgram = 0;
    AEffect cEffect;
};
