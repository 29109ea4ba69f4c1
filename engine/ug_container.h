#pragma once
// ug_container: a container of the patch at run time. It is a module in its
// parent container and the owner of its own modules, which it keeps per
// voice (VoiceList). It computes nothing itself.
//
// Building an engine from a document, for the root container's DSP object:
//   1. the document makes the containers and modules, adds them
//      (add_module) and wires them; a second wire into a single audio or
//      MIDI input gets a fan-in adder from create_adder;
//   2. flatten(): sub-containers first, then voice analysis, then every wire
//      that crosses a container wall becomes a direct wire (the wall plugs
//      keep aliases, so later wires go to the real source);
//   3. sort_modules(): every module gets a sort number above those of the
//      modules it feeds; a feedback path throws QvException code 1;
//   4. SetupVoices(), then QvAudioMaster::Start(root) opens everything.
//
// The container also makes the hidden service modules (its I/O module and
// the patch-parameter setter and watcher) and routes MIDI controller values
// to the controls filed under each controller number.
//
// Threads: building on the building thread; controller routing and
// automation on the engine's thread.

#include "engine/VoiceList.h"
#include "engine/plug_owner.h"
#include "engine/ug_base.h"

#include <cstdint>
#include <memory>

class ModuleRegistry;
class automation_sender;
class controller_client;

class ug_container : public VoiceList, public ug_base, public plug_container {
public:
    static constexpr int controller_list_count = 128;
    // Pin order, as stored patches rely on it. The spare pin gives the wall
    // plugs, which the document makes.
    enum pin : int { pn_spare, pn_polyphony, pn_midi_automation, pn_show_controls };

    ug_container();
    ~ug_container() override;

    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    // Joins the run list, sets UGF_OPEN, then opens every voice.
    void open() override;
    // Closes every open voice, last first, then itself.
    void close() override;
    // UET_PROG_CHANGE goes to the voices; the rest to the base.
    void handle_event(ug_event* e) override;
    // The own patch manager, else the parent's answer.
    dsp_patch_manager* forward_to_container() override;

    // A polyphonic sub-container: a clone with clones of the polyphonic
    // modules of voice 0 (recorded in lookup), wired like the originals.
    ug_base* clone(clone_lookup& lookup) override;
    void connect_clone_plugs(ug_base* original, clone_lookup& lookup) override;

    ug_container* as_container() override { return this; }
    plug_container* as_plug_container() override { return this; }

    // --- building (building thread) --------------------------------------------
    // The module's parent becomes this container and it joins the newest
    // voice, which owns it from now on.
    void add_module(ug_base* module);
    // "Float Adder" for DT_AUDIO, "MIDI Adder2" for DT_MIDI, through the
    // module registry, added to the newest voice with its plugs and storage.
    // Throws std::runtime_error when the type cannot be made or the module
    // has not at least an output (plug 0) and a multi-input (plug 1) of
    // that datatype, and std::invalid_argument for any other datatype.
    ug_base* create_adder(int32_t datatype) override;
    // The voice-0 module with UGF_PASSIVE_SOURCE; made and added when there
    // is none (and opened when the container is open already).
    ug_base* get_io_module() override;
    // Likewise with UGF_PARAM_SETTER / UGF_PARAM_WATCHER, made by the
    // factories bound below. Without a bound setter class, hidden sources of
    // parameter plugs live on the I/O module; without a watcher class there
    // is no watcher (none).
    ug_base* get_patch_param_setter();
    ug_base* get_patch_param_watcher();
    // The watcher when there is one; never makes it (engine's thread).
    ug_base* find_patch_param_watcher() const { return find_service(UGF_PARAM_WATCHER); }
    ug_base* get_setter_module() override { return get_patch_param_setter(); }
    // A "VoiceMonitor" from the registry, with its plugs and storage,
    // watching voice, polyphonic, in that voice. Throws std::runtime_error
    // when the type cannot be made or is not a voice watcher with an audio
    // multi-input at plug 1.
    ug_base* create_voice_monitor(Voice& voice);

    void flatten();
    void sort_modules();

    // The registry that makes the adders; the process registry by default.
    void set_module_registry(ModuleRegistry* r) { registry_ = r; }

    // Process-wide: the classes of the patch-parameter setter and watcher,
    // bound once by the folder that builds them.
    using service_factory = ug_base* (*)();
    static void BindPatchParamModules(service_factory make_setter, service_factory make_watcher);
    static std::pair<service_factory, service_factory> PatchParamModules();

    // --- controller routing (engine's thread) ------------------------------------
    // Files the control under its controller id: not at all when negative or
    // above 127, under 6 when 99 or 101, else under the id, at the end of
    // that list. A control filed already leaves its list first.
    void file_control(controller_client* control);
    // Leaves its list (in whichever container), then is filed again here.
    void refile_control(controller_client* control);
    void unfile_control(controller_client* control);
    // Posts UET_CONTROLLER (time, controller, value) with wake to every
    // control in the list of that controller; controls with id 99 only when
    // their NRPN number is current_nrpn, id 101 only when it is current_rpn.
    // A controller outside 0 to 127 reaches nobody.
    void dispatch_controller(uint32_t time, int32_t controller, int32_t current_rpn, int32_t current_nrpn,
                             float value);
    // Controls filed under one list, in order (tests and monitors).
    int filed_count(int list) const;
    controller_client* filed_control(int list, int position) const;

    // --- MIDI automation ------------------------------------------------------------
    // Set by the document's MIDI automator when it builds its DSP side.
    void set_midi_automator(ug_base* automator) { midi_automator_ = automator; }
    ug_base* get_midi_automator() const { return midi_automator_; }
    void set_automation_sender(automation_sender* sender) { sender_ = sender; }
    automation_sender* get_automation_sender() const { return sender_; }
    // Through the sender, when there is one.
    void send_automation(uint32_t time, int32_t controller_id, int32_t nrpn, float value);
    // Every filed control's id, NRPN number and value, list 0 to 127.
    void send_all_controller_values(uint32_t time);

    // --- programs -----------------------------------------------------------------
    // Takes ownership of the container's program manager (deleted with the
    // container or when replaced).
    template <class M> void set_patch_manager(M* manager) {
        adopt_patch_manager(manager, [](dsp_patch_manager* p) { delete static_cast<M*>(p); });
    }
    dsp_patch_manager* get_patch_manager() const { return patch_manager_.get(); }

protected:
    ug_container* as_voice_container() override { return this; }

private:
    using manager_deleter = void (*)(dsp_patch_manager*);
    void adopt_patch_manager(dsp_patch_manager* manager, manager_deleter deleter);
    ug_base* find_service(uint32_t flag) const;
    ug_base* add_service(ug_base* module);
    ModuleRegistry& registry() const;
    void collect_modules(std::vector<ug_base*>& out) const;

    ug_base* midi_automator_ = nullptr;
    automation_sender* sender_ = nullptr;
    controller_client* lists_[controller_list_count] = {};
    std::unique_ptr<dsp_patch_manager, manager_deleter> patch_manager_{nullptr, nullptr};
    ModuleRegistry* registry_ = nullptr;
    // Bound to "MIDI Automation" and "Show Controls", which only the panel uses.
    bool scratch_bool_ = false;
    int16_t scratch_enum_ = 0;
};
