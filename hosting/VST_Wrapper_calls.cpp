// The calls the system makes to a nested plug-in.
#include "hosting/VST_Wrapper.h"

#include "engine/helpers.h"

#include <algorithm>
#include <cstring>

namespace {

// A text of at most 49 bytes and its terminating zero, as the plug-in reads it.
struct short_text {
    // The zero fill supplies the terminator, as the copy below writes at most 49 of the 50 bytes.
    char bytes[50] = {};
    explicit short_text(const CString& s) {
        std::memcpy(bytes, s.c_str(), std::min<size_t>(s.GetLength(), sizeof bytes - 1));
    }
};

} // namespace

// With no effect the answer is 0, so callers that only pass an opcode on need no check of their
// own. They can't tell that 0 from a 0 the plug-in itself returned.
VstIntPtr VST_Wrapper::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    return effect_ ? effect_->dispatcher(effect_, opcode, index, value, ptr, opt) : 0;
}

CString VST_Wrapper::text_call(VstInt32 opcode, VstInt32 index) {
    if (!effect_) return {};
    // Plug-ins write past the sizes the interface names; the buffer is
    // roomy and ends in a zero whatever they wrote.
    char buf[name_buffer_size] = {};
    // A plug-in that ignores the opcode leaves the buffer zero-filled, and the result is an empty
    // text.
    dispatch(opcode, index, 0, buf);
    buf[sizeof buf - 1] = 0;
    return CString(buf);
}

void VST_Wrapper::SetBlockSize(int frames) {
    if (!effect_) return;
    // Stored before the plug-in is told, as it may ask for the block size while it handles this
    // call. block_size_answer gives this value to threads that may not ask the owner.
    block_size_.store(frames);
    dispatch(effSetBlockSize, 0, frames);
}

void VST_Wrapper::SetSampleRate(float rate) {
    dispatch(effSetSampleRate, 0, 0, nullptr, rate);
}

// The state travels in value: 0 switches the plug-in off here, 1 switches it on in Resume.
void VST_Wrapper::Suspend() {
    dispatch(effMainsChanged, 0, 0);
}

void VST_Wrapper::Resume() {
    dispatch(effMainsChanged, 0, 1);
}

int VST_Wrapper::SetProgram(int program) {
    return static_cast<int>(dispatch(effSetProgram, 0, program));
}

int VST_Wrapper::GetProgram() {
    return static_cast<int>(dispatch(effGetProgram));
}

CString VST_Wrapper::GetCurrentProgramName() {
    return text_call(effGetProgramName);
}

int VST_Wrapper::GetVstVersion() {
    return static_cast<int>(dispatch(effGetVstVersion));
}

int VST_Wrapper::CopyProgram(int destination) {
    return static_cast<int>(dispatch(effCopyProgram, destination));
}

int VST_Wrapper::SetChunk(void* data, int size, bool program) {
    // The index picks the kind of chunk, 1 for a single program and 0 for the bank, and the byte
    // count goes in value.
    const int answer = static_cast<int>(dispatch(effSetChunk, program ? 1 : 0, size, data));
    // A chunk may rename the programs: the names follow it.
    if (effect_) ReadProgramNames();
    return answer;
}

bool VST_Wrapper::CanBeAutomated(int index) {
    return dispatch(effCanBeAutomated, index) == 1;
}

CString VST_Wrapper::GetParameterName(int index) {
    const CString text = text_call(effGetParamName, index);
    // The cast matters where char is signed: a byte such as 0xE9 would be negative there and pass
    // the test against 127. "Gain" followed by that byte gives "Gain".
    int end = 0;
    while (end < 20 && end < text.GetLength() && static_cast<unsigned char>(text[end]) <= 127) ++end;
    return text.Left(end);
}

CString VST_Wrapper::GetParameterDisplay(int index) {
    return text_call(effGetParamDisplay, index);
}

CString VST_Wrapper::GetParameterLabel(int index) {
    return text_call(effGetParamLabel, index);
}

bool VST_Wrapper::CanDo(const CString& text) {
    if (!effect_) return false;
    // For this unique ID the question is settled without asking the plug-in; its other abilities
    // still go through effCanDo.
    if (text == "sendVstMidiEvent" && effect_->uniqueID == fourcc_to_int("RNBW")) return true;
    short_text query(text);
    // Only 1 is a yes. A plug-in may answer -1 for no and 0 for not known, and both come out
    // false.
    return dispatch(effCanDo, 0, 0, query.bytes) == 1;
}

VstIntPtr VST_Wrapper::VendorSpecific(int index, VstIntPtr value, void* ptr, float opt) {
    return dispatch(effVendorSpecific, index, value, ptr, opt);
}

void VST_Wrapper::EditorTop() {
    dispatch(effEditTop);
}

void VST_Wrapper::EditorSleep() {
    dispatch(effEditSleep);
}

int VST_Wrapper::GetNumPrograms() const {
    // A declared -1 becomes 0 and 20000 becomes 10000, so a loop over the programs stays bounded.
    return effect_ ? std::clamp<int>(effect_->numPrograms, 0, max_programs) : 0;
}

int VST_Wrapper::GetFlags() const {
    return effect_ ? effect_->flags : 0;
}

bool VST_Wrapper::CanProcessReplacing() const {
    // The flag alone is not enough: without the routine itself the answer is false.
    if (!effect_ || !effect_->processReplacing) return false;
    return (GetFlags() & effFlagsCanReplacing) != 0 || !effect_->process;
}

CString VST_Wrapper::GetName() {
    CString name;
    if (GetVstVersion() > 1) name = text_call(effGetEffectName);
    if (!name.IsEmpty()) return name;
    CString path = path_;
    // Works on a copy, so path_ keeps the form it was given in. "synths/Bass.dll" becomes
    // "synths\Bass.dll" and yields "Bass".
    path.Replace('/', '\\');
    return strip_extension(file_name_from_path(path));
}

int VST_Wrapper::GetNumParams() {
    if (!effect_) return 0;
    const CString name = GetName();
    // These two names override numParams altogether, and since GetName asks the plug-in, this
    // count costs calls into it.
    if (name == "GakStoar Delta") return 1000;
    if (name == "SampleTank") return 0;
    return std::clamp<int>(effect_->numParams, 0, max_params);
}

void VST_Wrapper::SetProgramName(const CString& name) {
    if (!effect_) return;
    if (!program_names_.IsEmpty()) {
        const int current = GetProgram();
        // The list keeps the full name while the plug-in gets at most 49 bytes of it. A current
        // program outside the list changes no entry, but the name is still sent.
        if (current >= 0 && current < program_names_.GetSize()) program_names_.SetAt(current, name);
    }
    short_text sent(name);
    dispatch(effSetProgramName, 0, 0, sent.bytes);
}

CString VST_Wrapper::GetProgramNameAt(int program) const {
    return program >= 0 && program < program_names_.GetSize() ? program_names_[program] : CString();
}

void VST_Wrapper::OpenEditor(void* parent_window) {
    if (!effect_) return;
    dispatch(effEditOpen, 0, 0, parent_window);
    host_->RequestIdle();
    // Raised only after effEditOpen returns, so an Idle that runs during the opening sends no
    // effEditIdle.
    editor_open_ = true;
}

void VST_Wrapper::CloseEditor() {
    if (!effect_) return;
    // Lowered before effEditClose, so an Idle that runs during the closing no longer reaches the
    // editor. Idling goes on if the plug-in asked for it on its own account.
    editor_open_ = false;
    if (!wants_idle_.load()) host_->CancelIdle();
    dispatch(effEditClose);
}

CRect VST_Wrapper::GetEditorRect() {
    ERect* r = nullptr;
    // The plug-in stores the address of its own rectangle in r; r stays null if it gives none.
    dispatch(effEditGetRect, 0, 0, &r);
    if (!r) return CRect(0, 0, 20, 20);
    const int left = r->left, top = r->top;
    const int width = r->right - r->left, height = r->bottom - r->top;
    // An empty or inverted rectangle keeps its corner: left 10 and right 10 give a span from 10 to
    // 30.
    if (width <= 0 || height <= 0) return CRect(left, top, left + 20, top + 20);
    return CRect(left, top, left + std::min(width, int(max_editor_side)),
                 top + std::min(height, int(max_editor_side)));
}

bool VST_Wrapper::Idle() {
    if (!effect_) return true;
    if (editor_open_) dispatch(effEditIdle);
    if (wants_idle_.load()) {
        // If the plug-in sends audioMasterNeedIdle from within effIdle, the count moves, say from
        // 3 to 4, and the flag survives even when the answer is not 1.
        const uint32_t requests = idle_requests_.load();
        // A request made while the plug-in answered stays.
        if (dispatch(effIdle) != 1 && idle_requests_.load() == requests) wants_idle_.store(false);
    }
    return true;
}
