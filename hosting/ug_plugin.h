#pragma once
// ug_plugin: the engine module through which a module of an external module
// library runs, made by the module's type entry (Module_Info_Plugin) with
// the instance the library's older export `main` made; ug_plugin2 serves
// the instances of `makeModule`. It holds the instance, calls the module's
// dispatcher and process function, and answers the module's host callback
// (dispatcher, opcodes 0 to 24). A bare ug_plugin, with neither type entry
// nor instance, is the engine class of the placeholder "Plugin" that stands
// in for a module whose library is missing: 20 spare pins and nothing else.
//
// What the library hands us is checked before it is used: plug indexes for
// range and kind, stream states, texts cut at their bound, payloads and
// buffers at their sizes. A faulty library cannot corrupt the engine that
// way; a hostile one runs in our process anyway.
//
// Text pins: the module reads a text through a `const char*` of its own,
// which we point at a copy we keep per text plug (its text-pin record);
// every change of the plug's text makes a new copy, and close points the
// module's variable at null.
//
// Threads: construction, pin listing, open, close and the opcodes that make
// tables on the thread that builds the engine; run, events, UI messages
// and the rest of the host callback on the audio thread.

#include "engine/ug_base.h"
#include "hosting/external_engine_object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Module_Info_Plugin;

class ug_plugin : public ug_base, public external_engine_object {
public:
    // The placeholder "Plugin".
    ug_plugin() = default;
    // An engine object of a library's module; its instance is attached by
    // the type entry.
    explicit ug_plugin(Module_Info_Plugin& type) : type_(&type) {}
    ~ug_plugin() override;

    static constexpr int placeholder_pins = 20;
    // More pins than this refuse the module type.
    static constexpr int max_pins = 1024;
    // Opcode 24's answer: the version of the interface we offer.
    static constexpr intptr_t interface_version = 101300;

    // --- ug_base ------------------------------------------------------------
    // Opcode 8 (index 0) once the waiting module is linked again.
    void reactivate() override;
    // The module runs through process(); opcodes 9 and 15 reach the outer
    // host only inside it.
    void run(int sample_count) override;
    ug_base* create_instance() override { return new ug_plugin; }
    // A new instance from the type entry, linked as a clone.
    ug_base* clone(clone_lookup& lookup) override;
    // Opcode 8 (index 1) when it was asleep and does not wait for an event.
    void wake() override;
    void list_interface(InterfaceObjectArray& pins) override;
    // Then opcodes 2 (sample rate), 3 (sub-block size) and 0 (value 1).
    void open() override;
    // Text variables to null, then opcode 1.
    void close() override;
    // "noti" as every module; "sdk" (hosting/sdk_message.h) as opcode 12.
    void on_ui_message(int32_t id, my_input_stream& stream) override;
    // Every plug gets its storage, every text plug its text-pin record.
    void count_stream_plugs() override;
    // Opcode 10 answers 1.
    bool is_idle() const override;

    // --- external_engine_object --------------------------------------------
    ug_base* engine_module() override { return this; }
    void list_pins(InterfaceObjectArray& pins) override { list_interface(pins); }
    CString pin_refusal() const override { return refusal_; }
    // The dispatcher; nothing thrown crosses into the library (answered 0).
    intptr_t host_call(int32_t opcode, intptr_t index, intptr_t value, void* ptr, float opt) override;

    // The module's host callback; 0 for an opcode outside the table and
    // for every request that names a plug it may not use.
    intptr_t dispatcher(int32_t opcode, intptr_t index, intptr_t value, void* ptr, float opt);

    Module_Info_Plugin* type_entry() const { return type_; }
    // Messages to the document object (opcode 17) a full ring dropped.
    uint32_t dropped_messages() const { return dropped_messages_; }
    // Table requests (opcode 20) on the audio thread for tables that did
    // not exist.
    uint32_t missing_tables() const { return missing_tables_; }
    // The module's text variable of a text plug, or none.
    const char* const* text_variable(int plug) const;

protected:
    // One call of the module for n samples from the clock.
    virtual void process(int sample_count);
    // Opcode 22 (makeModule instances): the process function read again.
    virtual void reread_process() {}
    // The clone made for this object, before it is linked.
    virtual void take_over(ug_plugin& clone) { (void)clone; }

    // The record of an event for the module; a state change's value is
    // applied to its plug first and its state raised to at least ST_STATIC.
    qvm_event event_record(const ug_event& e);
    // Values of the state changes due at the clock, before their events.
    void apply_due_values();
    int block_offset() const;
    UPlug* plug_at(intptr_t index) const;
    // The plug's text into its record's copy and the module's variable.
    void refresh_text(UPlug& plug);

private:
    struct text_pin {
        int plug;                        // engine-pin number: the plug's index
        std::string copy;                // what the module's variable points at
        const char** variable = nullptr; // the module's; own_word when it gave none
        const char* own_word = nullptr;  // for a text plug the module listed no variable for
        CString file_kind;               // a file-name pin's extension (opcode 16)
        bool pointed = false;            // the module's variable points at copy
    };
    text_pin* text_record(int plug) const;
    void note_text_pin(int number, const char** variable, const CString& file_kind);
    void ensure_text_records();
    void release_text_records();
    bool list_module_pin(InterfaceObjectArray& pins, int pin, int& engine_pins);
    void list_placeholder_pins(InterfaceObjectArray& pins) const;
    int midi_input_number(const UPlug* plug) const;

    // Host callback, by opcode group.
    intptr_t plug_request(int32_t opcode, UPlug* p, intptr_t value, void* ptr);
    intptr_t engine_request(int32_t opcode, intptr_t index, intptr_t value, void* ptr, float opt);
    intptr_t set_text(UPlug* p, const char* text, bool transmit);
    intptr_t copy_full_path(UPlug* p, intptr_t size, char* buffer) const;
    intptr_t copy_full_path_utf16(const char16_t* name, intptr_t size, char16_t* buffer) const;
    intptr_t send_to_document(intptr_t count, intptr_t value, const void* bytes);
    intptr_t post_module_event(const qvm_event_request* request);
    intptr_t share_table(float** where, intptr_t count, const char* name, float rate);
    intptr_t instance_of(ug_base* module, void* ptr) const;

    Module_Info_Plugin* type_ = nullptr;
    std::vector<std::unique_ptr<text_pin>> text_pins_;
    CString refusal_;
    CString vendor_; // opcode 11's text, read at open
    bool in_run_ = false;
    uint32_t dropped_messages_ = 0;
    uint32_t missing_tables_ = 0;
};
