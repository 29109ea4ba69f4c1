// The host side a nested plug-in sees: its process calls and the answers
// to its host calls.
#include "hosting/VST_Wrapper.h"

#include "framework/os.h"

#include <atomic>
#include <cstddef>
#include <cstring>

namespace {

// The wrapper whose plug-in this thread is inside the process call of.
thread_local const VST_Wrapper* processing = nullptr;

// The list of event pointers runs on past the array length the struct declares, so the slots are
// reached by offset from the start of the block.
VstEvent** event_slots(void* block) {
    return reinterpret_cast<VstEvent**>(static_cast<char*>(block) + offsetof(VstEvents, events));
}

} // namespace

class VST_Wrapper::process_scope {
public:
    // The previous wrapper is remembered because process calls can nest on one thread. If B's call
    // runs inside A's, B is current until its scope ends, and then A's host calls are recognised
    // again.
    explicit process_scope(const VST_Wrapper* w) : outer_(processing) { processing = w; }
    ~process_scope() { processing = outer_; }
    process_scope(const process_scope&) = delete;
    process_scope& operator=(const process_scope&) = delete;

private:
    const VST_Wrapper* outer_;
};

// The mark is per thread, so another thread gets false while this plug-in is processing. So does
// this thread while a nested call of a different wrapper is innermost.
bool VST_Wrapper::in_process_call() const {
    return processing == this;
}

// The plug-in may write its counts on another thread while this one reads.
int VST_Wrapper::GetDeclaredInputs() const {
    // Relaxed order is enough, as the count stands alone and no other data is read on the strength
    // of it.
    return effect_ ? std::atomic_ref<int>(effect_->numInputs).load(std::memory_order_relaxed) : 0;
}

int VST_Wrapper::GetDeclaredOutputs() const {
    return effect_ ? std::atomic_ref<int>(effect_->numOutputs).load(std::memory_order_relaxed) : 0;
}

bool VST_Wrapper::channels_fit(int input_count, int output_count) const {
    // Each count is loaded once, so both bounds test the same value even if the plug-in changes it
    // meanwhile. With an input_count of 2, a declared 2 fits, while 3 or -1 does not.
    const int ins = GetDeclaredInputs(), outs = GetDeclaredOutputs();
    return ins >= 0 && ins <= input_count && outs >= 0 && outs <= output_count;
}

bool VST_Wrapper::ProcessReplacing(float** inputs, int input_count, float** outputs, int output_count, int frames) {
    if (!effect_ || !effect_->processReplacing || !channels_fit(input_count, output_count)) return false;
    // Must live across the call below: time_answer, forward_events and audioMasterSetTime turn to
    // the owner only while this mark is set.
    process_scope scope(this);
    effect_->processReplacing(effect_, inputs, outputs, frames);
    return true;
}

// Makes the same checks as ProcessReplacing, but in VST 2 this older routine adds to what the
// outputs already hold, so their contents beforehand matter.
bool VST_Wrapper::Process(float** inputs, int input_count, float** outputs, int output_count, int frames) {
    if (!effect_ || !effect_->process || !channels_fit(input_count, output_count)) return false;
    process_scope scope(this);
    effect_->process(effect_, inputs, outputs, frames);
    return true;
}

bool VST_Wrapper::FirstPlayReport(play_report kind) {
    const auto bit = static_cast<unsigned>(kind);
    // fetch_or returns the bits from before, so of two threads asking at once just one gets true.
    // With 1 stored, asking for no_outputs (2) finds 1 & 2 == 0 and is true; the next time it
    // finds 3 & 2 == 2 and is false.
    return (play_reports_.fetch_or(bit) & bit) == 0;
}

VstIntPtr VST_Wrapper::ProcessEvents(VstEvents* events) {
    process_scope scope(this);
    return dispatch(effProcessEvents, 0, 0, events);
}

VstIntPtr VST_Wrapper::HostCallback(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    switch (opcode) {
    case audioMasterAutomate:
        // From another thread only the index is kept and opt is dropped; DrainHostMarks reads the
        // parameter's value when it acts on the mark.
        if (on_ui_thread())
            host_->Automate(index, opt);
        else
            marks_.mark_automate(index);
        return 0;
    case audioMasterVersion:
        return 2200;
    case audioMasterIdle:
        if (on_ui_thread())
            host_->RequestIdle();
        else
            marks_.mark_idle();
        return 0;
    case audioMasterWantMidi:
        return 1;
    case audioMasterGetTime:
        return time_answer(value);
    case audioMasterProcessEvents:
        forward_events(ptr);
        return 0;
    case audioMasterSetTime:
        // Outside the process call the request is ignored, yet the answer is still 1.
        if (ptr && in_process_call()) host_->SetTime(static_cast<VstTimeInfo*>(ptr));
        return 1;
    case audioMasterTempoAt:
        // The interface counts tempo in ten-thousandths of a beat per minute, so this is a fixed
        // 120 * 10000.
        return 1200000;
    case audioMasterGetParameterQuantization:
        return 1;
    case audioMasterNeedIdle:
        // Counted as well as flagged, so that Idle can tell a new request from the one it is just
        // serving.
        idle_requests_.fetch_add(1);
        wants_idle_.store(true);
        if (on_ui_thread())
            host_->RequestIdle();
        else
            marks_.mark_idle();
        return 0;
    case audioMasterGetSampleRate:
        return sample_rate_answer();
    case audioMasterGetBlockSize:
        return block_size_answer();
    case audioMasterGetVendorString:
        // The length takes in the terminating zero: eight letters and one more byte.
        if (ptr) std::memcpy(ptr, "Halvoren", 9);
        return 0;
    case audioMasterGetProductString:
        if (ptr) std::memcpy(ptr, "Corvalune", 10);
        return 0;
    case audioMasterGetVendorVersion:
    case audioMasterGetLanguage:
        return 1;
    case audioMasterGetDirectory:
        // The plug-in receives the address of this wrapper's own buffer, which is good only as
        // long as the wrapper exists.
        return reinterpret_cast<VstIntPtr>(directory_);
    case audioMasterUpdateDisplay:
        if (on_ui_thread())
            host_->UpdateDisplay();
        else
            marks_.mark_display();
        return 0;
    case audioMasterOpenFileSelector:
        // The return value is 0 even after a choice; the plug-in learns the outcome from the text
        // at ptr.
        choose_file(ptr);
        return 0;
    default:
        return 0;
    }
}

// The owner's open dialog, run to its answer before the call returns; the
// path goes back as text at ptr, empty when nothing was chosen. Only the UI
// thread waits for a dialog: any other (the audio thread above all) is told
// at once that nothing was chosen.
void VST_Wrapper::choose_file(void* ptr) {
    if (!ptr) return;
    auto* text = static_cast<char*>(ptr);
    // Emptied first, so each early return below already leaves the answer for nothing chosen.
    text[0] = 0;
    if (!on_ui_thread()) return;
    CString kind, path;
    if (host_->OpenFileSelector(1, kind, path) != 1) return;
    const CString native = qv::native_path(path);
    // A cut path would name another file.
    if (native.GetLength() >= file_selector_bytes) return;
    // The length is at most 199 here, so with its zero the path fills no more than
    // file_selector_bytes.
    std::memcpy(text, native.c_str(), static_cast<size_t>(native.GetLength()) + 1);
}

VstIntPtr VST_Wrapper::time_answer(VstIntPtr filter) {
    if (in_process_call()) {
        if (VstTimeInfo* t = host_->GetTime(static_cast<int>(filter))) {
            // The plug-in gets the owner's record itself, and a copy is published for threads that
            // ask outside the process call. If the owner has none, the code falls through to that
            // published copy.
            time_.publish(*t);
            return reinterpret_cast<VstIntPtr>(t);
        }
    }
    // Elsewhere each thread gets a record of its own, so no answer changes
    // under a reader's feet.
    thread_local VstTimeInfo answer;
    // One record serves all wrappers on this thread, so a returned pointer keeps its contents only
    // until the thread's next answer from here. Before there is anything to read, the default
    // record is given.
    if (!time_.read(answer)) answer = published_time_info::default_record();
    return reinterpret_cast<VstIntPtr>(&answer);
}

void VST_Wrapper::forward_events(void* events) {
    if (!events || !in_process_call()) return;
    const auto* in = static_cast<const VstEvents*>(events);
    const int n = in->numEvents;
    // A count out of bounds drops the whole list instead of cutting it.
    if (n < 0 || n > max_sent_events) return;
    VstEvent* const* from = event_slots(events);
    auto* out = reinterpret_cast<VstEvents*>(sent_events_.get());
    VstEvent** to = event_slots(out);
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        VstEvent* e = from[i];
        // Null entries and MIDI events that declare fewer than 24 bytes are left out, and the rest
        // close up in order: three events with a null in the middle go on as two. The pointers are
        // copied, not the events, which remain the plug-in's.
        if (!e || (e->type == kVstMidiType && e->byteSize < 24)) continue;
        to[kept++] = e;
    }
    out->numEvents = kept;
    out->reserved = 0;
    host_->ProcessEvents(out);
}

int VST_Wrapper::sample_rate_answer() {
    // The owner is asked only on the UI thread or inside the process call. Other threads get the
    // last value stored, 44100 at the start.
    if (on_ui_thread() || in_process_call()) sample_rate_.store(host_->GetSampleRate());
    return sample_rate_.load();
}

int VST_Wrapper::block_size_answer() {
    if (on_ui_thread() || in_process_call()) block_size_.store(host_->GetBlockSize());
    return block_size_.load();
}

void VST_Wrapper::DrainHostMarks() {
    if (!marks_.take_pending()) return;
    // Marks left by a plug-in that is gone are thrown away, so that they are not acted on for the
    // next one loaded.
    if (!effect_) {
        marks_.clear();
        return;
    }
    if (marks_.take_idle()) host_->RequestIdle();
    marks_.take_automated([this](int index) {
        // Tested for each index, because Automate runs the owner's code, which may unload the
        // plug-in between two marks.
        if (!effect_) return;
        // An index past the declared parameters, or a plug-in without getParameter, is reported
        // with the value 0.
        const bool known = index < effect_->numParams && effect_->getParameter;
        const float value = known ? effect_->getParameter(effect_, index) : 0.0f;
        host_->Automate(index, value);
    });
    if (effect_ && marks_.take_display()) host_->UpdateDisplay();
}
