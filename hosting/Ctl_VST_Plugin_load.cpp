// Finding and loading the nested plug-in's library, the audio plugs that
// mirror its channels and the fixes old patches ask for.
#include "hosting/Ctl_VST_Plugin.h"

#include "document/CPlug2.h"
#include "document/document_services.h"
#include "engine/ModuleRegistry.h"
#include "engine/engine_application.h"
#include "engine/helpers.h"
#include "engine/patch_origin.h"
#include "framework/CFile.h"
#include "framework/message_box.h"
#include "framework/native_library.h"
#include "framework/os.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// The part of a file-list entry after its last backslash.
CString vst_entry_file_name(const CString& entry) {
    const int slash = entry.ReverseFind('\\');
    return slash < 0 ? entry : entry.Mid(slash + 1);
}

// The first entry of the registry's file list named name (any case).
CString vst_find_entry(const CString& name) {
    for (const CString& entry : ModuleRegistry::Instance().GetFileList())
        if (vst_entry_file_name(entry).CompareNoCase(name.c_str()) == 0) return entry;
    return CString();
}

// The library folder in document form, ending in a separator.
CString vst_library_folder() {
    CString folder = ModuleRegistry::Instance().GetLibraryFolder();
    if (!folder.IsEmpty() && folder.Right(1) != "\\" && folder.Right(1) != "/") folder += "\\";
    return folder;
}

// Whether the file is a library of the other system (a Windows DLL on Linux).
bool vst_is_foreign_library(const CString& path) {
    CFile f;
    if (!f.Open(path, CFile::modeRead)) return false;
    uint8_t head[4] = {};
    const size_t n = f.Read(head, sizeof head);
    return qv::native_library::is_foreign_image(head, n);
}

bool vst_has_foreign_extension(const CString& name) {
    return file_extension(name).CompareNoCase(qv::native_library::foreign_extension()) == 0;
}

} // namespace

bool Ctl_VST_Plugin::ReloadPlugin(const CString& stored_name, int32_t plugin_id) {
    stored_name_ = stored_name;
    plugin_id_ = plugin_id;
    CString entry = vst_find_entry(stored_name);
    // A patch made on Windows names a ".dll"; its Linux build is the ".so"
    // (and the other way round on Windows).
    if (vst_has_foreign_extension(stored_name) &&
        (entry.IsEmpty() || vst_is_foreign_library(vst_library_folder() + vst_entry_file_name(entry)))) {
        const CString own = vst_find_entry(strip_extension(stored_name) + "." + qv::native_library::own_extension());
        if (!own.IsEmpty()) entry = own;
    }
    if (entry.IsEmpty()) {
        report_missing_library(stored_name);
        return false;
    }
    const bool loaded = LoadPluginFile(entry);
    // The patch keeps the name it stored, whichever file was loaded for it.
    stored_name_ = stored_name;
    return loaded;
}

// Once for this load, as the wrapper reports a library it cannot load: a
// patch that may not run code says that instead, once for all its plug-ins.
void Ctl_VST_Plugin::report_missing_library(const CString& stored_name) {
    if (stored_name.IsEmpty()) return;
    if (patch_origin* o = origin(); o && !o->may_run_code()) {
        if (o->first_report(patch_origin::vst_plugins))
            qv::message_box(o->refusal("the VST plug-in \"" + stored_name + "\""), "Corvalune",
                            qv::MB_OK | qv::MB_ICONWARNING);
        return;
    }
    const CString folder = qv::native_path(vst_library_folder());
    const CString path = qv::native_path(vst_library_folder() + file_name_from_path(stored_name));
    CString why = qv::native_library::check_in_folder(path, folder);
    if (why.IsEmpty()) why = "the patch does not carry it";
    qv::message_box(CString::Formatted("Can't load VST Plugin(%s). (%s).", why.c_str(), path.c_str()), "Corvalune",
                    qv::MB_OK);
}

bool Ctl_VST_Plugin::LoadPluginFile(const CString& entry) {
    const int slash = entry.Find('\\');
    const CString name = slash < 0 ? entry : entry.Mid(slash + 1);
    library_path_ = vst_library_folder() + name;
    CancelIdle();
    wrapper_.Unload();
    stored_name_ = vst_entry_file_name(entry);
    if (entry.IsEmpty()) return false;
    return LoadPlugin(library_path_);
}

bool Ctl_VST_Plugin::LoadPlugin(const CString& path) {
    if (const int64_t t = qv::file_write_time(path)) library_write_time_ = t;
    wrapper_.SetModuleFolder(vst_library_folder());
    if (wrapper_.LoadPlugin(path, origin()) != 0) return false;
    plugin_id_ = wrapper_.GetEffect()->uniqueID;
    make_exposed();
    return true;
}

patch_origin* Ctl_VST_Plugin::origin() {
    auto* app = dynamic_cast<engine_application*>(GetApplication());
    return app ? app->GetPatchOrigin() : nullptr;
}

void Ctl_VST_Plugin::Setup(bool loaded) {
    CUG_with_patches::Setup(loaded);
    if (!loaded) SizeDocOb(this);
    if (!loaded || !wrapper_.IsLoaded()) return;
    CreatePins(DR_IN, wrapper_.GetNumInputs());
    CreatePins(DR_OUT, wrapper_.GetNumOutputs());
    if (CPlug2* out = FindPlugByName("MIDI Out")) out->SetHidden(!wrapper_.CanDo("sendVstMidiEvent"));
}

void Ctl_VST_Plugin::CreatePins(int direction, int count) {
    const Module_Info* type = ModuleRegistry::Instance().LookupModule("VST Plugin");
    if (!type) return;
    const InterfaceObjectArray& pins = type->GetPinList();
    int pin_index = -1;
    for (size_t i = 0; i < pins.size() && pin_index < 0; ++i)
        if (pins[i].GetDirection() == direction && (pins[i].GetFlags() & 0x40) != 0) pin_index = static_cast<int>(i);
    if (pin_index < 0) return;
    std::vector<CPlug2*> made;
    for (CPlug2* p : GetPlugs())
        if (p->GetPinIndex() == pin_index) made.push_back(p);
    std::vector<int> wired; // the positions (from 1) of plugs that go with their wires
    for (size_t i = static_cast<size_t>(std::max(count, 0)); i < made.size(); ++i)
        if (made[i]->IsWireEnd()) wired.push_back(static_cast<int>(i) + 1);
    for (size_t i = made.size(); i-- > static_cast<size_t>(std::max(count, 0));) RemovePlug(made[i]);
    for (int i = static_cast<int>(made.size()); i < count; ++i)
        if (CPlug2* p = CreatePlug(pin_index, pins[static_cast<size_t>(pin_index)])) AddPlug(p);
    if (!wired.empty()) report_dropped_wires(pins[static_cast<size_t>(pin_index)].GetName(), direction, count, wired);
}

// A patch stored with more channels than the plug-in now has: its wires to
// the plugs that went are dropped, and said so.
void Ctl_VST_Plugin::report_dropped_wires(const CString& plug_name, int direction, int count,
                                          const std::vector<int>& positions) {
    CString list;
    for (size_t i = 0; i < positions.size(); ++i) {
        if (i > 0) list += i + 1 == positions.size() ? " and " : ", ";
        list += CString::Formatted("%d", positions[i]);
    }
    const char* kind = direction == DR_OUT ? "outputs" : "inputs";
    qv::message_box(CString::Formatted("%s : The VST plug-in (%s) has %d %s: the wires of \"%s\" %s are dropped.",
                                       GetTitle().c_str(), qv::native_path(wrapper_.GetPath()).c_str(), count,
                                       kind, plug_name.c_str(), list.c_str()),
                    "Corvalune", qv::MB_OK);
}

void Ctl_VST_Plugin::ApplyPluginQuirks() {
    if (!wrapper_.IsLoaded()) return;
    Setup(true);
    SetTitle(wrapper_.GetName());
    if (wrapper_.CanProcessReplacing() && ProbeProcessReplacing())
        if (CPlug2* p = FindPlugByName("ProcessReplacing Fix")) p->SetValueText("1");
    char effect_name[VST_Wrapper::name_buffer_size] = {};
    wrapper_.GetEffect()->dispatcher(wrapper_.GetEffect(), effGetEffectName, 0, 0, effect_name, 0);
    effect_name[sizeof effect_name - 1] = 0;
    static const char* const exact[] = {"Model-E", "Native Instruments B4", "Mono One", "SampleTank", "MetroGnome"};
    bool align = std::strncmp(effect_name, "Pro-52", 6) == 0;
    for (const char* n : exact) align = align || std::strcmp(effect_name, n) == 0;
    if (align)
        if (CPlug2* p = FindPlugByName("Data Alignment Fix")) p->SetValueText("1");
}

bool Ctl_VST_Plugin::ProbeProcessReplacing() {
    if (!wrapper_.IsLoaded() || GetDspObject()) return false;
    if (wrapper_.GetNumOutputs() <= 0) return false;
    float input[8] = {};
    float output[8];
    for (float& x : output) x = 1.24e8f;
    // Room for every count it may declare once resumed.
    std::vector<float*> ins(VST_Wrapper::max_channels, input);
    std::vector<float*> outs(VST_Wrapper::max_channels, output);
    wrapper_.SetSampleRate(44100.0f);
    wrapper_.SetBlockSize(8);
    wrapper_.Resume();
    wrapper_.SetSampleRate(44100.0f);
    wrapper_.SetBlockSize(8);
    const bool called = wrapper_.GetDeclaredOutputs() > 0 &&
                        wrapper_.ProcessReplacing(ins.data(), VST_Wrapper::max_channels, outs.data(),
                                                  VST_Wrapper::max_channels, 8);
    wrapper_.Suspend();
    return called && output[0] > 100.0f;
}

void Ctl_VST_Plugin::OnFileUpdate() {
    if (!wrapper_.IsLoaded()) return;
    const int64_t now = qv::file_write_time(library_path_);
    if (now == 0 || now == library_write_time_) return;
    const std::time_t seconds = static_cast<std::time_t>(now / 1000000000LL);
    std::tm local{};
    if (qv::local_time(seconds, local)) {
        display_minute_ = local.tm_min;
        display_hour_ = local.tm_hour;
    } else {
        display_minute_ = display_hour_ = -1;
    }
    application_services* app = GetApplication();
    const bool running = app && app->IsEngineRunning();
    if (running) app->StopEngine();
    CancelIdle();
    wrapper_.Unload();
    ReloadPlugin(stored_name_, plugin_id_);
    Setup(true);
    if (running) app->RestartEngine();
    // A new instance's programs, and the face shows the file's time.
    NotifyProgramsChanged();
}
