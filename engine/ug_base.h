#pragma once
// ug_base: the base of every DSP module.
//
// A module owns its plugs, has its own time-ordered event queue (the
// EventProcessor part) and a current process routine. The engine calls run()
// once per slice; run() calls the process routine in pieces that end at the
// times of queued events and handles the events in between, so every event
// takes effect at its exact sample. Modules switch routine when their input
// states change (on_plug_state_change) instead of testing states per sample.
//
// Writing a module:
//
//     class ug_gain : public ug_base {
//     public:
//         ug_gain() { set_process(&ug_gain::process_run); }
//         ug_base* create_instance() override { return new (std::nothrow) ug_gain; }
//         enum pin : int { pn_signal_in, pn_signal_out }; // public: tests and tools use them
//         void list_interface(InterfaceObjectArray& list) override {
//             pin_list pins(list);
//             pins.audio_in("Signal In", &in_).default_text("0");
//             pins.audio_out("Signal Out", &out_).default_text("0");
//         }
//         void on_plug_state_change(uint32_t t, connector* c, state_type s) override {
//             // All inputs still: write the constant for one sub-block, then rest.
//             if (get_plug(pn_signal_in)->state == ST_RUN) {
//                 set_process(&ug_gain::process_run);
//                 get_plug(pn_signal_out)->TransmitState(t, ST_RUN);
//             } else {
//                 set_process(&ug_gain::process_static);
//                 reset_sleep_countdown();
//                 get_plug(pn_signal_out)->TransmitState(t, ST_STATIC);
//             }
//         }
//     private:
//         void process_run(int offset, int count) {
//             for (int i = 0; i < count; ++i) out_[offset + i] = 0.5f * in_[offset + i];
//         }
//         void process_static(int offset, int count) {
//             process_run(offset, count);
//             sleep_countdown -= count;
//             if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
//         }
//         float* in_ = nullptr;  // pointed at the sample buffers by open()
//         float* out_ = nullptr;
//     };
//
// Buffers hold exactly one sub-block; a piece writes at its offset within it.
// Pins are listed in pin order; a pin's variable (or its float* buffer
// pointer, set by open) belongs to this object, so clones list their own.
// Outputs announce their stream state with UPlug::TransmitState (ST_RUN
// while the value moves, ST_STATIC once when it changed and then stays);
// receivers learn it in on_plug_state_change. Values of other datatypes
// arrive in the pin variables before that call. Timed work uses
// post_function_event; commands from the UI side arrive in on_command.
//
// Run-list conditions (see QvAudioMaster.h for the list itself):
//   - linked: runs every slice;
//   - waiting (EventProcessor::waiting): left by itself through
//     process_sleep / sleep_until_event with nothing queued; the next event
//     posted with wake, or any UI message, links it again at the engine's
//     time (events posted for earlier times are then handled at once);
//   - asleep (UGF_SLEEP): put to sleep by sleep() (voices); events queue but
//     do not link it; wake() does. Asleep and waiting: wake() links it only
//     when events are queued.
//
// Threads: everything here runs on the engine's thread: the host's audio
// thread while the engine runs, the thread that builds the engine before.
// queue_command is the exception: the UI thread calls it.

#include "engine/InterfaceObject.h"
#include "engine/UPlug.h"
#include "engine/pin_list.h"
#include "engine/dsp_msg_target.h"
#include "engine/plug_owner.h"
#include "engine/state_type.h"
#include "engine/ug_event.h"
#include "framework/CString.h"

#include <cstdint>
#include <type_traits>
#include <vector>

class QvAudioMaster;
class ug_base;
class ug_container;
class dsp_patch_manager;
class dsp_document_module;
class ULookup;
class Voice;
class ULookup_Integer;
class voice_note_source;
class voice_watcher;
class my_input_stream;
struct connector;

// Module flag bits (EventProcessor::flags). UGF_SLEEP (0x80) is declared
// with the event queue.
enum : uint32_t {
    UGF_PASSIVE_SOURCE = 0x01,   // an input fed by this module has no active source
    UGF_NO_VOICE_MONITOR = 0x02, // polyphonic outputs wired here get no voice monitor
    UGF_POLYPHONIC = 0x04,       // cloned for every voice
    UGF_UPSTREAM_MARK = 0x08,    // reached by the upstream voice marking
    UGF_DOWNSTREAM_MARK = 0x10,  // reached by the downstream voice marking
    UGF_NEVER_SUSPEND = 0x20,    // not put to sleep with its voice
    UGF_VOICE_BARRIER = 0x40,    // voice marking and stamping stop here
    UGF_OPEN = 0x100,
    UGF_NEVER_SLEEPS = 0x200, // sleep() does nothing
    UGF_CLONE = 0x800,
    UGF_SORT_RAISED = 0x2000, // sort number raised by 200
    UGF_DEBUG_STAR = 0x4000,  // "*" instead of "+" in the structure view's debug label
    UGF_PARAM_SETTER = 0x40000,
    UGF_PARAM_WATCHER = 0x80000,
};

// While one voice is cloned: the clone made of a voice-0 module, or none when
// that module is not cloned (it is then its own counterpart). A cloned
// container records the pairs of the modules it clones inside itself, so
// that wires into it find them (CUGLookupList).
class clone_lookup {
public:
    virtual ~clone_lookup() = default;
    // Lookups that only answer (test doubles) may ignore it.
    virtual void add_pair(const ug_base* /*original*/, ug_base* /*clone*/) {}
    virtual ug_base* find_clone(const ug_base* original) const = 0;
};

class ug_base : public plug_owner, public dsp_msg_target {
public:
    // Called as routine(buffer offset, sample count).
    using process_routine = void (ug_base::*)(int buffer_offset, int sample_count);
    // The routine of a UET_CALL event.
    using call_routine = void (*)(ug_base& module);

    ug_base();
    ~ug_base() override;

    // --- engine and run loop ------------------------------------------------
    // The engine this module belongs to (a ug_base's engine is always a
    // QvAudioMaster).
    QvAudioMaster* get_engine() const;
    void set_engine(QvAudioMaster* e);

    void run(int sample_count) override;
    // Command 1 transmits every output value set from text (plug flag 0x20)
    // as ST_STATIC at the clock; all other commands do nothing here.
    void on_command(int32_t command, int32_t argument) override;
    void handle_event(ug_event* e) override;

    template <class T> void set_process(void (T::*routine)(int, int)) {
        static_assert(std::is_base_of_v<ug_base, T>, "a process routine belongs to a module");
        process_ = static_cast<process_routine>(routine);
    }
    process_routine get_process() const { return process_; }

    // Does nothing; the default routine.
    void process_nothing(int buffer_offset, int sample_count);
    // Computes nothing; leaves the run list (waiting) once no event is queued.
    void process_sleep(int buffer_offset, int sample_count);
    // Leaves the run list now and waits for the next event or message.
    void sleep_until_event();
    // Sleep countdown := the engine's sub-block size: a static routine writes
    // that many samples (every buffer then holds its value) before it may
    // switch to process_sleep.
    void reset_sleep_countdown();

    // --- virtual operations, in their logical order -------------------------
    virtual ug_base* create_instance() = 0;
    // create_instance, then init_clone. None when no object could be made.
    virtual ug_base* clone(clone_lookup& lookup);
    // Leaves the run list and sets UGF_SLEEP (nothing with UGF_NEVER_SLEEPS).
    // Events still queue but do not bring it back.
    virtual void sleep();
    // Clears UGF_SLEEP and rejoins the run list (a waiting module only when
    // it has events queued); restarts a running sleep countdown.
    virtual void wake();
    void post_midi_event(uint32_t time, int32_t message, UPlug* input) override;
    void post_state_event(uint32_t time, connector* c, state_type s) override;
    // The place to choose a process routine; the base does nothing.
    virtual void on_plug_state_change(uint32_t time, connector* c, state_type s);
    // Appends this module's pin descriptions in pin order; addresses point at
    // this object's own variables.
    virtual void list_interface(InterfaceObjectArray& pins);
    // Joins the run list, points buffer pointers at their blocks, announces
    // every wired input's value and sets UGF_OPEN. Overrides prepare their
    // tables and call the base.
    virtual void open();
    virtual void close();
    // A "noti" message goes to the engine's command road; others are ignored.
    virtual void on_ui_message(int32_t id, my_input_stream& stream);
    virtual bool has_flagged_input() const;
    void propagate_downstream_mark() override;
    void propagate_upstream_mark() override;
    virtual void propagate_voice_downstream(int32_t voice);
    virtual void propagate_voice_upstream(int32_t voice);
    // Allocates every audio plug's storage and counts audio inputs and outputs.
    virtual void count_stream_plugs();
    // For modules whose pins come from a fixed pin table: point the plug's
    // data at the module's variable for that pin.
    virtual void bind_pin_variable(int pin_index, UPlug* plug);
    // Wires this clone like its voice-0 module: wires from the original's
    // outputs run from this clone to the destinations' clones; wires into the
    // original from modules that are not cloned also feed this clone. A wire
    // into a single input of a module that is not cloned, whose datatype has
    // no fan-in adder, stays voice 0's alone.
    virtual void connect_clone_plugs(ug_base* original, clone_lookup& lookup);
    // A program change for this instance; channel -1 when it came from the
    // container rather than from MIDI.
    virtual void on_program_change(int32_t channel, int32_t program);
    // The patch manager of the nearest enclosing container that owns one.
    virtual dsp_patch_manager* forward_to_container();
    virtual bool is_idle() const { return !has_events(); }
    // True for a module that only ever writes its audio outputs (never
    // reads one back, in a later call or to compute another): its voice
    // clones' outputs that have no wire in voice 0, and so none in any
    // clone, then all write into the engine's one block for unwired
    // outputs instead of holding blocks of their own.
    virtual bool clones_share_unwired_outputs() const { return false; }

    // Message-target part: a waiting module rejoins the run list first.
    void on_message(int32_t id, my_input_stream& stream) override;

    // --- containers -----------------------------------------------------------
    // ug_container answers itself to both; a module's parent container is
    // kept as a module and reached through them.
    virtual ug_container* as_container() { return nullptr; }
    virtual plug_container* as_plug_container() { return nullptr; }
    // The voice links of the note sources and voice monitors
    // (voice_links.h), asked of every module a voice takes.
    virtual voice_note_source* as_note_source() { return nullptr; }
    virtual voice_watcher* as_voice_watcher() { return nullptr; }

    // --- set-up -------------------------------------------------------------
    // Plugs from the document plugs (document_plug_layout: records that fit
    // no pin are left out with a message, pins the document lacks get plugs
    // of their own), the document link, registration under the document
    // module's handle, then count_stream_plugs.
    void setup_from_document(dsp_document_module* doc);
    // The index of the plug made for the document module's plug i (its
    // position when the module was built); -1 when it has none.
    int plug_of_document_plug(int i) const;
    // The other way: the document module's plug that plug k was made for;
    // -1 when it was made for none (or there is no document module).
    int document_plug_of(int k) const;
    // One plug per listed pin, skipping feature pins that are not patch
    // parameters and pins flagged 0x08 or 0x40; for modules the engine makes.
    void create_plugs_from_pins();
    // The document plugs' own values into the DSP plugs (UPlug::SetValueText);
    // the plugs made for pins the document lacks take their pins' defaults.
    void load_plug_values();
    // The clone part of clone(): chain link, shared identity, plugs built
    // from the same sources as the original's, flags.
    void init_clone(ug_base* original);

    // --- plugs --------------------------------------------------------------
    int plug_count() const override { return static_cast<int>(plugs_.size()); }
    // Throws std::out_of_range for an index outside the plug array.
    UPlug* get_plug(int index) const override;
    void add_plug(UPlug* p) override;
    void delete_plugs();
    void allocate_plug_data();
    // The n-th patch-parameter plug (plug flag 0x80), or none.
    UPlug* get_parameter_plug(int n) const;
    // The plug of the listed pin with that name (byte-wise), or none.
    UPlug* get_plug_by_name(const CString& name);
    // The same for n names at the cost of one: found[i] for names[i].
    void get_plugs_by_name(const char* const* names, UPlug** found, int n);
    plug_container* get_plug_container() const override;
    ug_base* as_engine_module() override { return this; }

    // --- events -------------------------------------------------------------
    // Queues UET_CALL: routine(*this) runs when the clock reaches time.
    void post_function_event(uint32_t time, call_routine routine);
    // The same for a member routine of the module's own class:
    // post_function_event<&ug_lfo::restart>(clock).
    template <auto Routine> void post_function_event(uint32_t time);
    void post_program_change(uint32_t time, int32_t program);
    // UI thread: sends the command as "noti"; it reaches on_command on the
    // engine's thread.
    void queue_command(int32_t command, int32_t argument) override;

    // --- messages to the user interface -------------------------------------
    // "refr" for the document module, at most one until the UI has refreshed.
    void request_refresh();
    // A message box: "<module name> : <text>".
    void show_message(const CString& text, unsigned flags = 0);
    // The module's name: its document module's title, else its class name.
    CString get_module_name() const;

    // --- shared tables -------------------------------------------------------
    // The engine's named table for this instance (see LookupTable.h for the
    // fill protocol); none only for a module without an engine. Build thread.
    void get_shared_lookup(const CString& name, ULookup*& table, int32_t key);
    void get_shared_lookup_integer(const CString& name, ULookup_Integer*& table, int32_t key);
    // "Sine-C Interpolation": 33 phases of an 8-tap windowed sinc, each
    // summing to 1 (entries 8j..8j+7 for phase j of 32), filled on first use.
    ULookup* get_sinc_interpolation_table();

    // --- identity and relations ---------------------------------------------
    dsp_document_module* get_document_module() const { return document_; }
    // The document module is going: this object (and each of its voice
    // clones) stops pointing at it. Build thread, while no block runs.
    void forget_document_module();
    void set_polyphonic(bool on);
    // The voice-0 object registered for the document module, else itself.
    ug_base* get_original();
    ug_container* get_parent_container() const { return parent_ ? parent_->as_container() : nullptr; }
    // The parent container's voice whose index is the voice number; none
    // without a parent. Throws std::out_of_range for a number that names no
    // voice (before voices are set up, or -1).
    Voice* get_voice() const;
    ug_base* get_parent_module() const { return parent_; }
    // container: the containing ug_container as a module.
    void set_parent_container(ug_base* container) { parent_ = container; }
    ug_container* get_program_container() const { return program_container_; }
    void set_program_container(ug_container* c) { program_container_ = c; }
    // Owner of the first wire's destination of the last wired output; none.
    ug_base* first_downstream_module() const;

    int32_t voice_number = -1; // -1 until stamped; 0 when reached from two voices
    ug_base* next_clone = nullptr;
    int32_t sleep_countdown = 0;
    int32_t audio_inputs = 0;
    int32_t audio_outputs = 0;

protected:
    // How plug i was made, so that a clone builds plug i the same way.
    struct plug_origin {
        enum kind_t : int8_t { copied, listed_pin, table_pin } kind = copied;
        int32_t pin = -1;
    };
    void add_plug(UPlug* p, plug_origin origin);

    void apply_value_event(const ug_event* e);

private:
    void call_process(int offset, int count) { (this->*process_)(offset, count); }

    std::vector<UPlug*> plugs_;
    std::vector<plug_origin> origins_;
    std::vector<int> document_plugs_; // document plug i -> plug index, -1
    struct pin_default {
        int plug;
        CString text;
    };
    std::vector<pin_default> pin_defaults_; // plugs no document plug stands for
    ug_base* parent_ = nullptr;
    ug_container* program_container_ = nullptr;
    process_routine process_ = &ug_base::process_nothing;
    dsp_document_module* document_ = nullptr;
};

namespace ug_detail {
template <class> struct member_class;
template <class T> struct member_class<void (T::*)()> { using type = T; };
} // namespace ug_detail

template <auto Routine> void ug_base::post_function_event(uint32_t time) {
    using T = typename ug_detail::member_class<decltype(Routine)>::type;
    static_assert(std::is_base_of_v<ug_base, T>, "a routine of a module");
    post_function_event(time, [](ug_base& m) { (static_cast<T&>(m).*Routine)(); });
}
