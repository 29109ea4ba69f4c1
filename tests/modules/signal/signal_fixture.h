#pragma once
// Helpers for the signal module tests: modules built from a document double
// as the engine build makes them (spare plugs, fixed pin tables), and
// sources and probes for values that are not sample streams.

#include "../module_rig_fixture.h"

#include <cstdint>
#include <deque>
#include <vector>

// One document plug of pin pin_index.
document_plug_info doc_plug(int pin_index, int32_t direction, int32_t datatype, int32_t flags = 0);

// A rig whose modules may be built from document doubles of their
// registered types. The doubles live as long as the rig.
class signal_rig : public module_rig {
public:
    using module_rig::module_rig;

    // setup_from_document with a double of the registered type type_id
    // holding plugs, then the rig takes the module.
    template <class T> T& build(T* module, const char* type_id, std::vector<document_plug_info> plugs) {
        build_module(module, type_id, std::move(plugs));
        return *module;
    }
    // A gate's output and n inputs.
    template <class T> T& gate(T* module, const char* type_id, int inputs) {
        std::vector<document_plug_info> plugs{doc_plug(0, DR_OUT, DT_AUDIO)};
        for (int i = 0; i < inputs; ++i) plugs.push_back(doc_plug(1, DR_IN, DT_AUDIO, 0x49));
        return build(module, type_id, std::move(plugs));
    }
    test_document& document_of(ug_base& m);

    std::deque<test_document> documents;

private:
    void build_module(ug_base* m, const char* type_id, std::vector<document_plug_info> plugs);
};

// A value output (DT_FLOAT, DT_ENUM or DT_BOOL) set from the test between
// runs; the new value is announced ST_STATIC at the given time.
class value_source : public ug_base {
public:
    explicit value_source(int32_t datatype) : datatype_(datatype) {}
    ug_base* create_instance() override { return new value_source(datatype_); }
    void list_interface(InterfaceObjectArray& pins) override;
    void set(uint32_t time, double v);

private:
    int32_t datatype_;
    float f_ = 0;
    int16_t e_ = 0;
    bool b_ = false;
};

// Records each value announced to its one input (DT_FLOAT or DT_ENUM).
class value_probe : public ug_base {
public:
    explicit value_probe(int32_t datatype) : datatype_(datatype) {}
    ug_base* create_instance() override { return new value_probe(datatype_); }
    void list_interface(InterfaceObjectArray& pins) override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    struct seen_value {
        uint32_t time;
        double value;
    };
    std::vector<seen_value> seen;

private:
    int32_t datatype_;
    float f_ = 0;
    int16_t e_ = 0;
};
