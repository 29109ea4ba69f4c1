// The module's program slots, its parameter face over the plug-in, its menu
// and the answers to the plug-in's host requests.
#include "hosting/Ctl_VST_Plugin.h"
#include "hosting/CControlClient_vst2.h"

#include "document/document_services.h"
#include "engine/Iterator.h"
#include "engine/QvAudioMaster.h"
#include "engine/helpers.h"
#include "framework/gui/CMenu.h"
#include "hosting/ug_vst_plugin.h"

#include <atomic>
#include <climits>

namespace {

// One flag for the whole process, not one per module: SetLoadFromCopy sets it and GetHostFlag
// answers with it. It is atomic, so the two may run on different threads.
std::atomic<bool> vst_load_from_copy{false};

// The time answered while no engine runs the plug-in.
VstTimeInfo* vst_idle_time_info() {
    // Built on the first call and shared by every later one, so the pointer handed to a plug-in
    // stays valid. The rate matches the fallback in GetSampleRate.
    static VstTimeInfo info = [] {
        VstTimeInfo t{};
        t.sampleRate = 44100.0;
        t.tempo = 120.0;
        return t;
    }();
    return &info;
}

} // namespace

void Ctl_VST_Plugin::SetLoadFromCopy(bool on) {
    vst_load_from_copy.store(on);
}

// --- CUG ---------------------------------------------------------------------------

void Ctl_VST_Plugin::AddContextMenuItems(CMenu* menu) {
    CUG_with_patches::AddContextMenuItems(menu);
    // Without a loaded library the menu keeps just the base class's items, since each item below
    // needs the plug-in.
    if (!menu || !wrapper_.IsLoaded()) return;
    menu->AppendMenu(MF_STRING, CMD_VST_PANEL_EDIT, "Panel Edit...");
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, CMD_LOAD_BANK, "Load Bank");
    menu->AppendMenu(MF_STRING, CMD_SAVE_BANK, "Save Bank");
    menu->AppendMenu(MF_STRING, CMD_LOAD_PROGRAM, "Load Inst");
    menu->AppendMenu(MF_STRING, CMD_SAVE_PROGRAM, "Save Inst");
    menu->AppendMenu(MF_STRING, CMD_VST_AUTOMATION, "Automation...");
}

// Commands take three ways: the panel is opened here, the bank and program commands go to
// CUG_with_patches if a library is loaded, and the rest go straight to CUG, passing over
// CUG_with_patches.
void Ctl_VST_Plugin::DoCommand(CVisualOb* source, int command_id) {
    if (command_id == CMD_VST_PANEL_EDIT) {
        OpenPanelView();
        return;
    }
    // The range test relies on the four bank and program ids lying together, with CMD_LOAD_BANK
    // lowest and CMD_SAVE_PROGRAM highest.
    if (command_id >= CMD_LOAD_BANK && command_id <= CMD_SAVE_PROGRAM) {
        if (wrapper_.IsLoaded()) CUG_with_patches::DoCommand(source, command_id);
        return;
    }
    CUG::DoCommand(source, command_id);
}

ug_base* Ctl_VST_Plugin::CreateDspObject() {
    ug_base* u = CUG_with_patches::CreateDspObject();
    // The audio object works on this module's own wrapper through a pointer, not on a copy. The
    // wrapper must therefore outlive it, and a library must not be unloaded while the engine still
    // runs it.
    if (auto* v = dynamic_cast<ug_vst_plugin*>(u)) v->set_wrapper(&wrapper_);
    return u;
}

// A module whose library didn't load counts as switched off, whatever the base class says.
bool Ctl_VST_Plugin::IsSwitchedOff() const {
    return !wrapper_.IsLoaded() || CUG_with_patches::IsSwitchedOff();
}

GenericIterator<generic_parameter>* Ctl_VST_Plugin::CreateParameterIterator() {
    // Joins the plug-in's parameters with those of CUG, leaving out whatever CUG_with_patches
    // would supply.
    return new DualIterator<generic_parameter>(new it_parameter_vst(this), CUG::CreateParameterIterator());
}

void Ctl_VST_Plugin::Refresh() {
    // The cast also turns a null entry into null, so empty slots and other kinds of parameter are
    // skipped before TakeSent is asked.
    for (generic_parameter* g : exposed_)
        if (auto* p = dynamic_cast<parameter_vst*>(g); p && p->TakeSent()) p->NotifyValueChanged();
}

bool Ctl_VST_Plugin::OnIdle() {
    // The editor window is moved along with its visual before the plug-in gets its idle time; the
    // wrapper's answer alone is returned.
    if (editor_client_) editor_client_->FollowVisual();
    return wrapper_.Idle();
}

void Ctl_VST_Plugin::UpdateMidiAutomation() {
    // The change goes through the audio object's command queue rather than being applied here.
    // With no audio object there is nothing to tell.
    if (ug_base* u = GetDspObject()) u->queue_command(ug_vst_plugin::command_automation_map, 0);
}

// --- programs ------------------------------------------------------------------------

void Ctl_VST_Plugin::OnProgramListChanged() {
    NotifyProgramsChanged();
    // Runs from the last entry to the first. The test comes before the decrement, so the unsigned
    // index stops cleanly: a size of 3 visits 2, 1, 0, and a size of 0 visits nothing.
    for (size_t i = exposed_.size(); i-- > 0;)
        if (exposed_[i]) exposed_[i]->NotifyValueChanged();
}

// Decides which form GetHostedState writes and SetHostedState accepts: one opaque chunk, or
// separate parameter values.
bool Ctl_VST_Plugin::ProgramsAreChunks() const {
    return (wrapper_.GetFlags() & effFlagsProgramChunks) != 0;
}

void Ctl_VST_Plugin::OpenPanelView() {
    if (wrapper_.IsLoaded()) CUG_with_patches::OpenPanelView();
}

int32_t Ctl_VST_Plugin::GetUniqueId() const {
    return wrapper_.IsLoaded() ? wrapper_.GetEffect()->uniqueID : 0;
}

int32_t Ctl_VST_Plugin::GetFxVersion() const {
    return wrapper_.IsLoaded() ? wrapper_.GetEffect()->version : 0;
}

void Ctl_VST_Plugin::SetProgramName(const CString& name) {
    wrapper_.SetProgramName(name);
    NotifyProgramsChanged();
}

CString Ctl_VST_Plugin::GetProgramName() const {
    // The cast lets this const overload call a wrapper method that isn't const.
    return const_cast<VST_Wrapper&>(wrapper_).GetCurrentProgramName();
}

int Ctl_VST_Plugin::GetProgramCount() const {
    return wrapper_.GetNumPrograms();
}

// Asks the plug-in for its bank (index 0) or its current program (index 1). The memory belongs to
// the plug-in, so callers must copy it before calling the plug-in again and must not free it. On
// failure the result is 0 and *data is null, provided data itself isn't null.
size_t Ctl_VST_Plugin::GetChunk(const uint8_t** data, bool program) {
    if (data) *data = nullptr;
    AEffect* e = wrapper_.GetEffect();
    if (!e || !data) return 0;
    void* block = nullptr;
    const VstIntPtr size = e->dispatcher(e, effGetChunk, program ? 1 : 0, 0, &block, 0);
    if (size <= 0 || !block) return 0;
    *data = static_cast<const uint8_t*>(block);
    return static_cast<size_t>(size);
}

int Ctl_VST_Plugin::SetChunk(const uint8_t* data, size_t size, bool program) {
    // The wrapper takes the size as an int, so a larger block is refused rather than cut short by
    // the cast.
    if (!data || size > static_cast<size_t>(INT_MAX)) return 0;
    return wrapper_.SetChunk(const_cast<uint8_t*>(data), static_cast<int>(size), program);
}

// The plug-in switches first, so that listeners told afterwards read the new program's values and
// name.
void Ctl_VST_Plugin::SelectProgram(int program) {
    wrapper_.SetProgram(program);
    if (document_services* doc = GetDocument()) doc->SetModifiedFlag();
    NotifyProgramsChanged();
    OnProgramListChanged();
}

// --- hosted_plugin_parameters -----------------------------------------------------

bool Ctl_VST_Plugin::CanBeAutomated(int index) {
    return wrapper_.CanBeAutomated(index);
}

float Ctl_VST_Plugin::GetParameter(int index) {
    AEffect* e = wrapper_.GetEffect();
    // The call goes directly through the plug-in's function pointer, so the index is checked here:
    // with 8 parameters, 0 to 7 pass and 8 gives 0.0f.
    if (!e || !e->getParameter || index < 0 || index >= wrapper_.GetNumParams()) return 0.0f;
    return e->getParameter(e, index);
}

// The value is passed on as given, without clamping, and no listener is notified; SetHostedState
// clamps to 0..1 before calling and notifies once at the end.
void Ctl_VST_Plugin::SetParameter(int index, float value) {
    AEffect* e = wrapper_.GetEffect();
    if (!e || !e->setParameter || index < 0 || index >= wrapper_.GetNumParams()) return;
    e->setParameter(e, index, value);
}

CString Ctl_VST_Plugin::GetParameterName(int index) {
    return wrapper_.GetParameterName(index);
}

CString Ctl_VST_Plugin::GetParameterDisplay(int index) {
    return wrapper_.GetParameterDisplay(index);
}

CString Ctl_VST_Plugin::GetParameterLabel(int index) {
    return wrapper_.GetParameterLabel(index);
}

int Ctl_VST_Plugin::GetCurrentProgram() {
    return wrapper_.GetProgram();
}

CString Ctl_VST_Plugin::GetProgramName() {
    return wrapper_.GetCurrentProgramName();
}

int Ctl_VST_Plugin::GetProgramCount() {
    return wrapper_.GetNumPrograms();
}

CString Ctl_VST_Plugin::GetProgramNameAt(int program) {
    return wrapper_.GetProgramNameAt(program);
}

// --- VST_HostApp ----------------------------------------------------------------------

void Ctl_VST_Plugin::RequestIdle() {
    RequestIdleCalls();
}

void Ctl_VST_Plugin::CancelIdle() {
    CancelIdleCalls();
}

void Ctl_VST_Plugin::ProcessEvents(VstEvents* events) {
    // Events are dropped when there is no audio object, or when it isn't a ug_vst_plugin.
    if (auto* v = dynamic_cast<ug_vst_plugin*>(GetDspObject())) v->on_plugin_midi_out(events);
}

int Ctl_VST_Plugin::SetTime(VstTimeInfo* info) {
    QvAudioMaster* engine = GetDspObject() ? GetEngine() : nullptr;
    return engine ? static_cast<int>(engine->CallHost(audioMasterSetTime, 0, 0, info, 0.0f)) : 0;
}

VstTimeInfo* Ctl_VST_Plugin::GetTime(int filter) {
    // The engine is asked only while this module has an audio object in it; otherwise the plug-in
    // gets the fixed idle time instead of a null pointer.
    QvAudioMaster* engine = GetDspObject() ? GetEngine() : nullptr;
    return engine ? engine->GetTimeInfo(filter) : vst_idle_time_info();
}

int Ctl_VST_Plugin::GetSampleRate() {
    // Unlike GetTime, this needs no audio object, so a plug-in can learn the real rate before one
    // exists. A fractional rate is cut to a whole number.
    QvAudioMaster* engine = GetEngine();
    return engine ? static_cast<int>(engine->GetSampleRate()) : 44100;
}

// On entry path is passed to the chooser; on success it holds the full path of the chosen file.
// The result is 1 for a choice and 0 for none.
int Ctl_VST_Plugin::OpenFileSelector(int mode, CString& kind, CString& path) {
    fx_file_services* files = FileServices();
    CString chosen;
    if (!files || !files->ChooseFile(mode == 1, kind, path, chosen)) return 0;
    path = files->MakeFullPath(chosen, kind);
    // No kind, no default extension: a name without one is the file itself.
    if (kind.IsEmpty() && file_extension(chosen).IsEmpty() && path.GetLength() > 0 &&
        path[path.GetLength() - 1] == '.')
        path = path.Left(path.GetLength() - 1);
    return 1;
}

// The value isn't needed, as the notification just says that the parameter changed. The plug-in's
// index is used directly as the position in exposed_.
void Ctl_VST_Plugin::Automate(int index, float value) {
    (void)value;
    if (index < 0 || index >= GetExposedParameterCount()) return;
    if (generic_parameter* p = exposed_[static_cast<size_t>(index)]) p->NotifyValueChanged();
}

bool Ctl_VST_Plugin::GetHostFlag() {
    return vst_load_from_copy.load();
}

void Ctl_VST_Plugin::UpdateDisplay() {
    NotifyProgramsChanged();
    OnProgramListChanged();
}
