#include "shell/QvVst.h"

#include "document/CDocOb.h"
#include "document/generic_parameter.h"
#include "engine/QvAudioMaster.h"
#include "engine/helpers.h"
#include "engine/my_memory_stream.h"
#include "framework/message_box.h"
#include "framework/number_text.h"
#include "framework/os.h"
#include "shell/CCorvaluneDocVST.h"
#include "shell/effect_host_io.h"
#include "shell/host_parameter.h"
#include "shell/host_top_module.h"
#include "shell/container_top_module.h"
#include "document/CContainer.h"
#include "shell/patch_container.h"
#include "shell/qv_vst_editor.h"
#include "shell/test_display_service.h"
#include "shell/ui_call_lock.h"
#include "framework/vst2/test_display_abi.h"

#include <algorithm>
#include <cstring>
#include <list>

namespace {
// Room the host gives, terminator excluded.
constexpr int program_name_room = kVstMaxProgNameLen - 1;
constexpr int vendor_room = kVstMaxVendorStrLen - 1;
constexpr int product_room = kVstMaxProductStrLen - 1;
constexpr int parameter_text_room = 31;
constexpr int effect_name_room = kVstMaxEffectNameLen - 1;
// Leaves room for the suffix within the effect name's buffer.
constexpr int branded_title_room = 19;
const char* const product_suffix = " - Corvalune";

// At most max_bytes of text, never ending inside a UTF-8 sequence.
CString cut_text(const CString& text, int max_bytes) {
    if (text.GetLength() <= max_bytes) return text;
    int n = max_bytes;
    const char* s = text.c_str();
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return text.Left(n);
}

void copy_text(char* dst, const CString& text, int max_bytes) {
    if (!dst) return;
    const CString cut = cut_text(text, max_bytes);
    std::memcpy(dst, cut.c_str(), static_cast<size_t>(cut.GetLength()));
    dst[cut.GetLength()] = 0;
}

// The order of the host's parameter list: inputs before outputs, then by
// name byte by byte.
bool precedes(host_parameter* a, host_parameter* b) {
    const auto key_a = static_cast<unsigned char>(a->is_output());
    const auto key_b = static_cast<unsigned char>(b->is_output());
    if (key_a != key_b) return key_a < key_b;
    return std::strcmp(a->get_name().c_str(), b->get_name().c_str()) < 0;
}
} // namespace

QvVst::QvVst(audioMasterCallback host, bool& failed, const CString& library_path) : AudioEffectX(host, 16, 0) {
    // Process-wide services and skins are set up here while another
    // instance's editor may be drawing on another thread.
    ui_call_lock lock;
    app_.SetEffect(this);
    programsAreChunks(true);
    size_pending_events();
    if (!construct(library_path.IsEmpty() ? qv::library_path() : library_path)) {
        failed = true;
        return;
    }
    constructed_ = true;
    needIdle();
}

bool QvVst::construct(const CString& library_path) {
    if (!app_.InitInstanceAt(library_path)) return false;
    CCorvaluneDocVST* doc = app_.GetVstDocument();
    if (!doc) return false;
    top_container_ = doc->GetTopModule();
    top_ = top_container_ ? dynamic_cast<host_top_module*>(top_container_) : nullptr;
    if (!top_)
        if (auto* c = top_container_ ? dynamic_cast<CContainer*>(top_container_->AsDocOb()) : nullptr) {
            own_top_ = std::make_unique<container_top_module>(c);
            top_ = own_top_.get();
        }
    if (!top_) {
        // Said once, so a host's refusal to list the plug-in has a reason.
        qv::message_box("The patch holds no container to play: the plug-in plays the first container among its "
                        "modules that is not switched off.",
                        "Corvalune", qv::MB_OK | qv::MB_ICONWARNING);
        return false;
    }

    top_->SetCurrentPatch(0);
    numPrograms = top_->ReachesPatchSelect() ? doc->GetProgramCount() : 1;
    cEffect.numPrograms = numPrograms;
    Watch(top_->FindProgramParameter());

    patch_manager_handle_ = top_->GetPatchManagerHandle();
    app_.ConnectIoModules();
    collect_parameters();

    setNumInputs(top_->CountAudioPlugs(0));
    setNumOutputs(top_->CountAudioPlugs(1));
    canMono(doc->CanMono());
    canProcessReplacing(true);
    hasVu(false);
    hasClip(false);
    isSynth((doc->GetFlags() & CCorvaluneDocBase::flag_instrument) != 0);
    if (qv::gui::editor_session::available)
        setEditor(new qv_vst_editor(this, app_, top_container_ ? top_container_->AsDocOb() : nullptr,
                                    CSize(doc->GetPanelWidth(), doc->GetPanelHeight())));
    setUniqueID(text_to_fourcc(doc->GetUniqueId()));
    return true;
}

void QvVst::collect_parameters() {
    std::vector<host_parameter*> collected;
    top_->CollectHostParameters(collected);
    // Insertion into a sorted list keeps collection order among equals.
    std::list<host_parameter*> sorted;
    for (host_parameter* p : collected) {
        if (!p) continue;
        auto at =
            std::find_if(sorted.begin(), sorted.end(), [p](host_parameter* q) { return precedes(p, q); });
        sorted.insert(at, p);
    }
    params_.reserve(sorted.size());
    for (host_parameter* p : sorted) {
        p->attach(this, static_cast<int>(params_.size()));
        params_.emplace_back(p);
    }
    numParams = static_cast<VstInt32>(params_.size());
    cEffect.numParams = numParams;
    slots_ = std::make_unique<host_value_slots>(numParams);
}

QvVst::~QvVst() {
    ui_call_lock lock;
    suspend();
    // The panel goes before the document it shows, with a display it asked for.
    qv::test_display::release(this, getEditor());
    if (AEffEditor* e = getEditor()) {
        setEditor(nullptr);
        delete e;
    }
    Watch(nullptr);
    // The parameters let go of the document's objects while those still live.
    while (!params_.empty()) params_.pop_back();
    top_ = nullptr;
    own_top_.reset();
    app_.DeleteDocument();
    top_container_ = nullptr;
}

host_parameter* QvVst::GetHostParameter(int index) const {
    return index >= 0 && index < GetParameterCount() ? params_[static_cast<size_t>(index)].get() : nullptr;
}

// --- parameters ------------------------------------------------------------------

void QvVst::setParameter(VstInt32 index, float value) {
    host_parameter* p = GetHostParameter(index);
    if (!p || value == p->get_value()) return;
    if (app_.IsUiThread()) {
        ui_call_lock lock;
        slots_->supersede_parameter(index);
        p->set_value(value);
        return;
    }
    p->hold_value(value);
    slots_->set_parameter(index, value);
}

float QvVst::getParameter(VstInt32 index) {
    host_parameter* p = GetHostParameter(index);
    return p ? host_normalised(p->get_value()) : 0.0f;
}

void QvVst::getParameterLabel(VstInt32 index, char* text) {
    host_parameter* p = GetHostParameter(index);
    copy_text(text, p ? p->get_label() : CString(), parameter_text_room);
}

void QvVst::getParameterDisplay(VstInt32 index, char* text) {
    host_parameter* p = GetHostParameter(index);
    copy_text(text, p ? p->get_display() : CString(), parameter_text_room);
}

void QvVst::getParameterName(VstInt32 index, char* text) {
    host_parameter* p = GetHostParameter(index);
    copy_text(text, p ? p->get_name() : CString(), parameter_text_room);
}

bool QvVst::canParameterBeAutomated(VstInt32 index) {
    host_parameter* p = GetHostParameter(index);
    return p && p->can_be_automated() && !p->is_output();
}

// --- audio -----------------------------------------------------------------------

void QvVst::process(float** inputs, float** outputs, VstInt32 frames) {
    run_audio_call(inputs, outputs, frames, false);
}

void QvVst::processReplacing(float** inputs, float** outputs, VstInt32 frames) {
    run_audio_call(inputs, outputs, frames, true);
}

void QvVst::silence(float** outputs, VstInt32 frames) {
    if (!outputs || frames <= 0) return;
    for (int c = 0; c < cEffect.numOutputs; ++c)
        if (outputs[c]) std::fill(outputs[c], outputs[c] + frames, 0.0f);
}

void QvVst::run_audio_call(float** inputs, float** outputs, VstInt32 frames, bool replacing) {
    audio_call_gate::call in(app_.GetAudioGate());
    // The engine is the set-up thread's while the gate is shut.
    QvAudioMaster* engine = in.may_run() ? app_.GetEngine() : nullptr;
    if (!engine || frames <= 0) {
        // Nothing will write the host's buffers: they get silence, not
        // whatever they held.
        if (in.may_run()) pending_count_ = 0;
        if (replacing) silence(outputs, frames);
        return;
    }
    effect_host_io* io = host_io();
    // Without an output module nothing writes the host's buffers.
    if (replacing && (!io || (io == this && !vst_output()))) silence(outputs, frames);
    block_start_.inputs = inputs;
    block_start_.outputs = outputs;
    block_start_.frames = frames;
    block_start_.replacing = replacing;
    // A block that does not run keeps the events and values for the next.
    if (!engine->RunBlock(frames, &block_start_) && replacing) silence(outputs, frames);
    if (io)
        if (VstEvents* out = io->collect_midi_output(frames)) hostCall(audioMasterProcessEvents, 0, 0, out);
}

void QvVst::block_start::on_block_start(QvAudioMaster& engine) {
    if (effect_host_io* io = fx_.host_io()) {
        io->begin_audio_block(inputs, fx_.cEffect.numInputs, outputs, fx_.cEffect.numOutputs, frames, replacing);
        for (int i = 0; i < fx_.pending_count_; ++i)
            io->deliver_host_event(fx_.pending_[static_cast<size_t>(i)]);
    }
    fx_.pending_count_ = 0;
    engine_ = &engine;
    fx_.slots_->take(*this);
    engine_ = nullptr;
}

void QvVst::block_start::on_parameter(int index, float value) {
    if (host_parameter* p = fx_.GetHostParameter(index)) p->set_value_from_host(value, *engine_);
}

void QvVst::block_start::on_program(int program) {
    // The engine's patch manager selects it and tells the UI side to follow.
    dsp_msg_target* manager = engine_->FindMsgTarget(fx_.patch_manager_handle_);
    if (!manager) return;
    const int32_t word = program;
    my_memory_input_stream s(&word, sizeof word);
    manager->on_message(fourcc("patc"), s);
    for (const auto& p : fx_.params_) p->follow_engine(*engine_);
}

VstInt32 QvVst::processEvents(VstEvents* events) {
    // Suspended: the events of the gap are dropped.
    audio_call_gate::call in(app_.GetAudioGate());
    if (!in.may_run() || !events) return 1;
    uint64_t dropped = 0;
    for (int i = 0; i < events->numEvents; ++i) {
        const VstEvent* e = events->events[i];
        if (!e || e->type != kVstMidiType) continue;
        if (pending_count_ >= pending_capacity_) {
            ++dropped;
            continue;
        }
        VstEvent& copy = pending_[static_cast<size_t>(pending_count_++)];
        std::memcpy(&copy, e, sizeof copy);
        if (copy.deltaFrames < 0) copy.deltaFrames = 0;
    }
    if (dropped) dropped_events_.fetch_add(dropped, std::memory_order_relaxed);
    return 1;
}

void QvVst::size_pending_events() {
    // Gate shut (or not yet opened): no audio call holds the events.
    const int wanted = std::max(min_pending_events, static_cast<int>(blockSize));
    if (pending_ && wanted == pending_capacity_) return;
    pending_ = std::make_unique<VstEvent[]>(static_cast<size_t>(wanted));
    pending_capacity_ = wanted;
    pending_count_ = 0;
}

void QvVst::report_dropped_events() {
    const uint64_t dropped = GetDroppedEventCount();
    if (dropped == 0 || drop_reported_) return;
    drop_reported_ = true;
    qv::message_box(CString::Formatted("More MIDI events arrived in one block than the plug-in has room "
                                       "for (%d); %llu were dropped.",
                                       pending_capacity_, static_cast<unsigned long long>(dropped)),
                    "Corvalune", qv::MB_ICONWARNING);
}

void QvVst::setSampleRate(float rate) {
    ui_call_lock lock;
    if (rate == sampleRate) return;
    sampleRate = rate;
    if (running_) {
        suspend();
        resume();
    }
}

void QvVst::suspend() {
    // The engine goes while no panel talks to it.
    ui_call_lock lock;
    running_ = false;
    app_.SuspendAudio();
    app_.CloseEngine();
}

void QvVst::resume() {
    ui_call_lock lock;
    running_ = false;
    app_.SuspendAudio();
    app_.SetSampleRate(sampleRate);
    app_.SetBlockSize(blockSize);
    size_pending_events();
    pending_count_ = 0;
    if (!top_) return;
    if (top_->HasMidiInPlug()) wantEvents(1);
    CCorvaluneDocVST* doc = app_.GetVstDocument();
    app_.RebuildEngine(doc ? doc->GetRootContainer() : nullptr);
    needIdle();
    if (effect_host_io* io = host_io()) io->set_replacing(true);
    running_ = true;
    // Opens the gate only when the build gave a running engine; otherwise
    // every audio call writes silence.
    app_.ResumeAudio();
}

// --- programs and chunks -------------------------------------------------------------

void QvVst::setProgram(VstInt32 program) {
    if (program < 0 || program >= numPrograms) return;
    program_.store(program, std::memory_order_release);
    // (During construction, on the UI thread, there are no slots yet.)
    if (slots_ && !app_.IsUiThread()) {
        // The engine's patch manager plays it at the next block and the
        // document follows at the UI thread's next pump.
        slots_->set_program(program);
        return;
    }
    ui_call_lock lock;
    if (slots_) slots_->supersede_all();
    if (top_) top_->SetCurrentPatch(program);
}

void QvVst::setProgramName(char* name) {
    ui_call_lock lock;
    if (top_ && name) top_->SetProgramName(name);
}

void QvVst::getProgramName(char* name) {
    ui_call_lock lock;
    copy_text(name, top_ ? top_->GetProgramName() : CString(), program_name_room);
}

bool QvVst::getProgramNameIndexed(VstInt32, VstInt32 index, char* text) {
    ui_call_lock lock;
    if (!top_ || index < 0 || index >= numPrograms) return false;
    copy_text(text, top_->GetPatchName(index), program_name_room);
    return true;
}

bool QvVst::copyProgram(VstInt32 destination) {
    ui_call_lock lock;
    if (!top_ || destination < 0 || destination >= numPrograms) return false;
    top_->CopyCurrentProgram(destination);
    return true;
}

VstInt32 QvVst::getChunk(void** data, bool is_preset) {
    ui_call_lock lock;
    if (!top_ || !data) return 0;
    return top_->GetChunk(data, is_preset);
}

VstInt32 QvVst::setChunk(void* data, VstInt32 byte_size, bool is_preset) {
    ui_call_lock lock;
    if (!top_ || !data || byte_size <= 0) return 0;
    // The chunk brings its own values and program: older host words give way.
    slots_->supersede_all();
    // What the chunk changes is the host's doing: nothing is reported back.
    struct restoring_scope {
        decltype(params_)& params;
        ~restoring_scope() {
            for (auto& p : params) p->set_host_restoring(false);
        }
    } restoring{params_};
    for (auto& p : params_) p->set_host_restoring(true);
    const VstInt32 answer = top_->SetChunk(data, byte_size, is_preset);
    for (auto& p : params_) p->reread_value();
    const int program = top_->GetCurrentPatch();
    if (program >= 0 && program < numPrograms) program_.store(program, std::memory_order_release);
    return answer;
}

// --- names, pins, capabilities ---------------------------------------------------------

bool QvVst::getOutputProperties(VstInt32 index, VstPinProperties* properties) {
    if (!properties) return false;
    std::memset(properties, 0, sizeof *properties);
    CString name;
    if (!top_ || index < 0 || !top_->GetAudioOutputName(index, name)) return false;
    const int outputs = cEffect.numOutputs;
    CCorvaluneDocVST* doc = app_.GetVstDocument();
    const bool pairs = doc && (doc->GetFlags() & CCorvaluneDocBase::flag_stereo_outputs);
    properties->flags =
        outputs >= 2 && outputs % 2 == 0 && pairs ? kVstPinIsActive | kVstPinIsStereo : kVstPinIsActive;
    copy_text(properties->label, name, kVstMaxLabelLen - 1);
    copy_text(properties->shortLabel, name, kVstMaxShortLabelLen - 1);
    return true;
}

bool QvVst::getEffectName(char* name) {
    if (!name) return false;
    const CString title = top_container_ ? top_container_->AsDocOb()->GetTitle() : CString();
    if (app_.HasOwnBranding())
        copy_text(name, title, effect_name_room);
    else
        copy_text(name, cut_text(title, branded_title_room) + product_suffix, effect_name_room);
    return true;
}

bool QvVst::getVendorString(char* text) {
    copy_text(text, app_.GetVendorString(), vendor_room);
    return true;
}

bool QvVst::getProductString(char* text) {
    CCorvaluneDocVST* doc = app_.GetVstDocument();
    copy_text(text, doc ? doc->GetProductText() : CString(), product_room);
    return true;
}

VstInt32 QvVst::canDo(char* text) {
    if (!text || !top_) return 0;
    if (std::strcmp(text, "receiveVstMidiEvent") == 0) return top_->HasMidiInPlug() ? 1 : -1;
    if (std::strcmp(text, "sendVstMidiEvent") == 0) return top_->HasMidiOutPlug() ? 1 : -1;
    if (std::strcmp(text, "sendVstTimeInfo") == 0) {
        CCorvaluneDocVST* doc = app_.GetVstDocument();
        return doc && (doc->GetFlags() & CCorvaluneDocBase::flag_sends_time_info) ? 1 : -1;
    }
    return 0;
}

VstInt32 QvVst::fxIdle() {
    ui_call_lock lock;
    // An open panel's idle call pumps them.
    auto* panel = dynamic_cast<qv_vst_editor*>(getEditor());
    if (!panel || !panel->view_flag_8()) app_.PumpMessages();
    report_dropped_events();
    return 1;
}

VstIntPtr QvVst::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float) {
    if (index != qv::test_display::test_display_index) return 0;
    // The display runs on the thread that starts it, as an editor does.
    ui_call_lock lock;
    return qv::test_display::handle_request(this, getEditor(), value, ptr);
}

void QvVst::OnValueChanged() {
    generic_parameter* p = GetWatched();
    if (!p || !top_) return;
    const int program = qv::parse_long32(p->GetValueText().c_str(), 10);
    // Anywhere but where the top module is, the patch's own program control
    // asks for it.
    if (program != top_->GetCurrentPatch()) {
        setProgram(program);
        if (constructed_) updateDisplay();
        return;
    }
    // The top module took it already (a chunk, this effect, or a program
    // change that came by MIDI): the host hears of it unless a newer word
    // of its own waits.
    if (slots_ && slots_->has_pending_program()) return;
    if (program < 0 || program >= numPrograms || program == program_.load(std::memory_order_acquire)) return;
    program_.store(program, std::memory_order_release);
    // The host learns of it once it holds the effect.
    if (constructed_) updateDisplay();
}
