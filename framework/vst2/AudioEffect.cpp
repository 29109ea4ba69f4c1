/*
 * Connects the C record the host sees with a C++ object. The constructor fills the record with the
 * entry functions; each entry gets the object back from the record and forwards the call under a
 * guard to a method of the effect. For most opcodes that is dispatcher(), which picks an operation
 * of the effect or its editor. The record is a member of the effect, so it is gone once effClose
 * has been dispatched and must not be used after that.
 */
#include "framework/vst2/AudioEffect.h"
#include "framework/boundary.h"
#include "framework/vst2/AEffEditor.h"

#include <cstring>

// At most max_len bytes of src are looked at, so a longer text is cut: "abcd" with max_len 3 gives
// "abc" and a zero in the fourth byte. A null dst is ignored.
void vst_copy_text(char* dst, const char* src, size_t max_len) {
    if (!dst) return;
    size_t n = src ? strnlen(src, max_len) : 0;
    // The test keeps memcpy from being called with a null src, which is not allowed even for zero
    // bytes.
    if (n) memcpy(dst, src, n);
    dst[n] = 0;
}

namespace {

// The C entries of the record. Each one finds the effect through the
// record's object pointer and keeps every exception on this side.

VstIntPtr dispatch_entry(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    return qv::guarded<VstIntPtr>("VST dispatcher", 0, [&]() -> VstIntPtr {
        AudioEffect* self = AudioEffect::fromAeffect(e);
        if (!self) return 0;
        // Handled ahead of the virtual dispatcher, so an override never sees this opcode from the
        // host. After the delete neither self nor e may be touched, hence the immediate return.
        if (opcode == effClose) {
            // The host is done with the effect: it goes even when close() fails.
            qv::guarded_void("VST close", [&] { self->close(); });
            delete self;
            return 1;
        }
        return self->dispatcher(opcode, index, value, ptr, opt);
    });
}

// Runs only after the effect threw, which means e was not null. The channel count comes from the
// record, and channels without a buffer are skipped.
void clear_outputs(AEffect* e, float** outputs, VstInt32 frames) {
    if (!outputs || frames <= 0) return;
    for (VstInt32 c = 0; c < e->numOutputs; ++c)
        if (outputs[c]) memset(outputs[c], 0, sizeof(float) * static_cast<size_t>(frames));
}

// Nothing is cleared after a failure here: process() adds into the outputs, so clearing would also
// wipe what they held before.
void process_entry(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
    qv::guarded_void("VST process", [&] {
        AudioEffect* self = AudioEffect::fromAeffect(e);
        if (self && frames > 0) self->process(inputs, outputs, frames);
    });
}

void process_replacing_entry(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
    bool ok = qv::guarded("VST processReplacing", false, [&] {
        AudioEffect* self = AudioEffect::fromAeffect(e);
        // A null effect or an empty block leaves the outputs as they are and counts as success, so
        // ok is false only after an exception.
        if (self && frames > 0) self->processReplacing(inputs, outputs, frames);
        return true;
    });
    // A block abandoned half way must not reach the speakers as noise.
    if (!ok) clear_outputs(e, outputs, frames);
}

void process_double_entry(AEffect* e, double** inputs, double** outputs, VstInt32 frames) {
    bool ok = qv::guarded("VST processDoubleReplacing", false, [&] {
        AudioEffect* self = AudioEffect::fromAeffect(e);
        if (self && frames > 0) self->processDoubleReplacing(inputs, outputs, frames);
        return true;
    });
    // The double buffers need a loop of their own, because clear_outputs() measures its samples as
    // floats.
    if (!ok && outputs && frames > 0)
        for (VstInt32 c = 0; c < e->numOutputs; ++c)
            if (outputs[c]) memset(outputs[c], 0, sizeof(double) * static_cast<size_t>(frames));
}

void set_parameter_entry(AEffect* e, VstInt32 index, float value) {
    qv::guarded_void("VST setParameter", [&] {
        if (AudioEffect* self = AudioEffect::fromAeffect(e)) self->setParameter(index, value);
    });
}

float get_parameter_entry(AEffect* e, VstInt32 index) {
    return qv::guarded("VST getParameter", 0.0f, [&] {
        AudioEffect* self = AudioEffect::fromAeffect(e);
        return self ? self->getParameter(index) : 0.0f;
    });
}

} // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams) {
    // Must come before the assignments. Whatever is not set below, such as the flags, the unique
    // ID and the initial delay, starts at zero, and setFlag() builds on that.
    memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatch_entry;
    cEffect.process = process_entry;
    cEffect.setParameter = set_parameter_entry;
    cEffect.getParameter = get_parameter_entry;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    // Stored as an AudioEffect pointer, the very type fromAeffect() casts back to; a pointer to a
    // derived class could have another address.
    cEffect.object = this;
    cEffect.version = 1;
    // Both entries are installed for every effect. What the host is told about them are the flags
    // set by canProcessReplacing() and canDoubleReplacing().
    cEffect.processReplacing = process_replacing_entry;
    cEffect.processDoubleReplacing = process_double_entry;
}

// Runs after the derived destructor, so an editor still set here must not use members of the
// derived effect while it is being destroyed.
AudioEffect::~AudioEffect() {
    delete editor;
}

// The former editor is let go without being deleted, which allows a derived destructor to take it
// out and delete it itself.
void AudioEffect::setEditor(AEffEditor* e) {
    editor = e;
    setFlag(effFlagsHasEditor, e != nullptr);
}

VstIntPtr AudioEffect::hostCall(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

VstInt32 AudioEffect::getMasterVersion() {
    return static_cast<VstInt32>(hostCall(audioMasterVersion));
}

// The value is set first, so a host that reads the parameter back during the call gets the new
// one.
void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
    setParameter(index, value);
    hostCall(audioMasterAutomate, index, 0, nullptr, value);
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effSetProgram:
        // The range is checked before the cast narrows the value. With a 64-bit VstIntPtr,
        // 0x100000000 would otherwise turn into program 0.
        if (value >= 0 && value < numPrograms) setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (text) setProgramName(text);
        return 0;
    case effGetProgramName:
        if (text) getProgramName(text);
        return 0;
    case effGetParamLabel:
        if (text) getParameterLabel(index, text);
        return 0;
    case effGetParamDisplay:
        if (text) getParameterDisplay(index, text);
        return 0;
    case effGetParamName:
        if (text) getParameterName(index, text);
        return 0;
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(static_cast<VstInt32>(value));
        return 0;
    case effMainsChanged:
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effGetChunk:
        // Here ptr is the place where getChunk() stores the address of its data; for effSetChunk
        // it is the data itself, with the size in value. A nonzero index means one program in
        // both.
        return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
        return ptr ? setChunk(ptr, static_cast<VstInt32>(value), index != 0) : 0;
    case effEditGetRect:
        if (!ptr) return 0;
        *static_cast<ERect**>(ptr) = nullptr;
        // Without an editor getRect() is not called, and the host finds the null stored just
        // above.
        return editor && editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen:
        return editor && editor->open(ptr) ? 1 : 0;
    case effEditClose:
        if (editor) editor->close();
        return 0;
    case effEditIdle:
        if (editor) editor->idle();
        return 0;
    default:
        return 0;
    }
}
