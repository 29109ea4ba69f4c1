#pragma once
// Stand-ins for the engine, a module and its container, as far as events
// and plugs call on them.

#include "engine/BaseInputArray.h"
#include "engine/EventProcessor.h"
#include "engine/UPlug.h"
#include "engine/dsp_engine.h"
#include "engine/plug_owner.h"

#include <memory>
#include <utility>
#include <vector>

struct test_engine : dsp_engine {
    uint32_t now = 0;
    uint32_t start = 0;
    int size = 16;
    std::vector<EventProcessor*> inserted;

    void InsertModule(EventProcessor* p) override {
        inserted.push_back(p);
        p->sync_clock(now);
    }
    uint32_t sub_block_start() const override { return start; }
    int sub_block_size() const override { return size; }
};

struct state_post {
    uint32_t time;
    connector* wire;
    state_type state;
};
struct midi_post {
    uint32_t time;
    int32_t message;
    UPlug* input;
};

// The float adder's input array: keyed by the sources' sample blocks.
struct test_input_array : BaseInputArray {
    std::vector<const void*> keys;
    const void* key(int i) const override { return keys.at(static_cast<size_t>(i)); }
    void remove_input(connector* c) override;
    void add_input(UPlug* source) override;
};

// Queues its posts as the unit-generator base does, and records them.
struct test_module : plug_owner {
    explicit test_module(dsp_engine* e, plug_container* box = nullptr) : plug_owner(e), box(box) {}
    ~test_module() override;

    void post_state_event(uint32_t t, connector* c, state_type s) override;
    void post_midi_event(uint32_t t, int32_t message, UPlug* input) override;
    void propagate_downstream_mark() override { ++downstream_marks; }
    void propagate_upstream_mark() override { ++upstream_marks; }
    void queue_command(int32_t command, int32_t argument) override {
        commands.emplace_back(command, argument);
    }
    int plug_count() const override { return static_cast<int>(plugs.size()); }
    UPlug* get_plug(int i) const override { return plugs.at(static_cast<size_t>(i)); }
    void add_plug(UPlug* p) override { plugs.push_back(p); }
    plug_container* get_plug_container() const override { return box; }

    // A plug with its storage allocated; a multi-input gets an input array
    // (audio and values) or a MIDI input.
    UPlug* add(int32_t direction, int32_t datatype, uint32_t flags = 0);

    plug_container* box;
    std::vector<std::unique_ptr<BaseInputArray>> arrays; // outlive the plugs
    std::vector<UPlug*> plugs;
    std::vector<state_post> state_posts;
    std::vector<midi_post> midi_posts;
    std::vector<std::pair<int32_t, int32_t>> commands;
    int downstream_marks = 0;
    int upstream_marks = 0;
};

struct test_container : plug_container {
    explicit test_container(dsp_engine* e) : engine(e), io(e, this), setter(e, this) {}
    plug_owner* create_adder(int32_t datatype) override;
    plug_owner* get_io_module() override { return &io; }
    plug_owner* get_setter_module() override { return &setter; }

    dsp_engine* engine;
    test_module io;
    test_module setter;
    std::vector<std::unique_ptr<test_module>> adders;
    std::vector<int32_t> adder_types;
};
