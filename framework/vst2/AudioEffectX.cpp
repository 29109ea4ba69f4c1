/*
 * Adds further opcodes to the basic effect, and wrappers for requests to the host. The dispatcher
 * takes apart the general arguments of an opcode and calls the matching method, turning bool
 * answers into 1 or 0 and passing numbers on unchanged. The wrappers go the other way through
 * hostCall(), whose 0 without a host comes out as false or a null pointer.
 */
#include "framework/vst2/AudioEffectX.h"
#include "framework/vst2/AEffEditor.h"

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams) {}

// Follows the flag in the record, so setting effFlagsIsSynth is enough to be listed as a synth
// without an override.
VstPlugCategory AudioEffectX::getPlugCategory() {
    return hasFlag(effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

// Goes through the two separate setters, so a derived class that overrides them also hears of the
// combined opcode.
bool AudioEffectX::setBlockSizeAndSampleRate(VstInt32 frames, float rate) {
    setSampleRate(rate);
    setBlockSize(frames);
    return true;
}

// The filter travels in the value argument and the answer is an address passed as an integer. It
// can be null, so callers must check it before use.
VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter) {
    return reinterpret_cast<VstTimeInfo*>(hostCall(audioMasterGetTime, 0, filter));
}

// Only an answer of exactly 1 counts as yes, here and in the three requests below.
bool AudioEffectX::sendVstEventsToHost(VstEvents* events) {
    return hostCall(audioMasterProcessEvents, 0, 0, events) == 1;
}

bool AudioEffectX::wantEvents(VstInt32 filter) {
    return hostCall(audioMasterWantMidi, 0, filter) == 1;
}

bool AudioEffectX::needIdle() {
    return hostCall(audioMasterNeedIdle) == 1;
}

bool AudioEffectX::updateDisplay() {
    return hostCall(audioMasterUpdateDisplay) == 1;
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effProcessEvents:
        // A null pointer from the host is answered with 0 and the method is not called, so
        // processEvents() can rely on getting a list.
        return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
        return text && string2parameter(index, text) ? 1 : 0;
    case effGetProgramNameIndexed:
        // The order changes here: the method takes what came in value first and the program index
        // second.
        return text && getProgramNameIndexed(static_cast<VstInt32>(value), index, text) ? 1 : 0;
    case effCopyProgram:
        return copyProgram(index) ? 1 : 0;
    case effGetInputProperties:
        return ptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties:
        return ptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effSetBypass:
        return setBypass(value != 0) ? 1 : 0;
    case effSetBlockSizeAndSampleRate:
        // One call carries both settings, the frames in value and the rate in opt.
        return setBlockSizeAndSampleRate(static_cast<VstInt32>(value), opt) ? 1 : 0;
    case effSetProcessPrecision:
        return setProcessPrecision(static_cast<VstInt32>(value)) ? 1 : 0;
    case effStartProcess:
        return startProcess();
    case effStopProcess:
        return stopProcess();
    case effGetTailSize:
        return getGetTailSize();
    case effGetNumMidiInputChannels:
        return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
        return getNumMidiOutputChannels();
    case effGetEffectName:
        return text && getEffectName(text) ? 1 : 0;
    case effGetVendorString:
        return text && getVendorString(text) ? 1 : 0;
    case effGetProductString:
        return text && getProductString(text) ? 1 : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        // The mouse wheel reaches editors as this vendor-specific pair.
        if (editor && index == vst_fourcc('s', 't', 'C', 'A') && value == vst_fourcc('W', 'h', 'e', 'e'))
            return editor->onWheel(opt) ? 1 : 0;
        return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
        // Passed on as a number, not reduced to 1 or 0, since a VST 2 effect may also answer -1
        // for a plain no.
        return text ? canDo(text) : 0;
    case effIdle:
        return fxIdle();
    case effGetVstVersion:
        return getVstVersion();
    case effBeginSetProgram:
        return beginSetProgram() ? 1 : 0;
    case effEndSetProgram:
        return endSetProgram() ? 1 : 0;
    case effEditKeyDown:
    case effEditKeyUp: {
        if (!editor) return 0;
        // A key event arrives spread over three arguments. The value and opt are narrowed to one
        // byte each, so an opt of 4.0f becomes 4.
        VstKeyCode key{index, static_cast<unsigned char>(value), static_cast<unsigned char>(opt)};
        return opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key);
    }
    case effSetEditKnobMode:
        return editor && editor->setKnobMode(static_cast<VstInt32>(value)) ? 1 : 0;
    default:
        // The base class is named so that the call is not virtual; a plain dispatcher() would come
        // back here without end. Opcodes unknown to both classes answer 0.
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}
