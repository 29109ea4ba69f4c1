// "Patch Select" in the engine: MIDI program changes in, the UI side's
// selections (command 5), the program change out of "MIDI Out" and to the
// voices of its container.

#include "modules/controls/ug_patch_sel.h"

#include "engine/Module_Info.h"
#include "engine/Voice.h"
#include "engine/connector.h"
#include "engine/helpers.h"
#include "tests/modules/midi/voice_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

class midi_listener : public ug_midi_device {
public:
    ug_base* create_instance() override { return new midi_listener; }
    void on_midi(uint32_t, uint32_t message) override { got.push_back(message); }
    std::vector<uint32_t> got;
};

class midi_sender : public ug_base {
public:
    ug_base* create_instance() override { return new midi_sender; }
    void list_interface(InterfaceObjectArray& pins) override {
        pins.emplace_back(&out, pin_value_type::midi_output, "MIDI Out", DR_OUT, DT_MIDI, "", "", 0, "",
                          nullptr);
    }
    midi_output out;
};

// The selector in the root, which is its own program container, beside a
// module and a container of two voices whose instances record what they
// are sent; MIDI in from a sender, out to a listener.
struct select_rig : voice_rig {
    Module_Info type{"Patch Select under test", "", 0, 0, nullptr, nullptr, 0, "", -1};
    ug_patch_sel* select;
    recording_module* beside;
    recording_module* voiced;
    midi_sender* keys;
    midi_listener* heard;

    test_document doc; // the selector's UI side

    explicit select_rig(const char* channel = "2") : voice_rig(2) {
        keys = add<midi_sender>();
        select = new ug_patch_sel;
        InterfaceObjectArray pins;
        select->list_interface(pins);
        for (size_t i = 0; i < pins.size(); ++i) {
            document_plug_info p;
            p.pin_index = static_cast<int>(i);
            p.direction = pins[i].GetDirection();
            p.datatype = pins[i].GetDatatype();
            doc.plugs.push_back(p);
        }
        doc.handle = 4300;
        doc.engine = &engine;
        doc.type = &type;
        select->set_engine(&engine);
        select->setup_from_document(&doc);
        select->allocate_plug_data();
        root.add_module(select);
        beside = add<recording_module>();
        heard = add<midi_listener>();
        voiced = add<recording_module>(synth);
        voiced->flags |= UGF_NEVER_SUSPEND; // runs while its voice rests
        connect_plugs(source->get_plug(2), voiced->get_plug(0)); // cloned with the voice
        connect_plugs(keys->get_plug(0), select->get_plug(ug_patch_sel::pn_midi_in));
        connect_plugs(select->get_plug(ug_patch_sel::pn_midi_out), heard->get_plug(1));
        select->get_plug(ug_patch_sel::pn_channel)->SetValueText(channel);
        // As the document build sets them: the root's modules, the voices'
        // container and its modules follow the root's programs.
        for (ug_base* m : {static_cast<ug_base*>(&root), static_cast<ug_base*>(keys),
                           static_cast<ug_base*>(select), static_cast<ug_base*>(beside),
                           static_cast<ug_base*>(heard), static_cast<ug_base*>(synth),
                           static_cast<ug_base*>(source), static_cast<ug_base*>(pass),
                           static_cast<ug_base*>(voiced)})
            m->set_program_container(&root);
        engine.SetProgramCount(16);
    }

    void program_in(int channel, int program) {
        keys->out.send({engine.now(), static_cast<int32_t>(0xC0 | channel | program << 8)});
        run(48); // the voices hear it one sub-block later
    }
    // Program-change events each instance of a module was sent.
    static std::vector<int> program_events(recording_module* m) {
        std::vector<int> n;
        for (ug_base* c = m; c; c = c->next_clone)
            n.push_back(static_cast<int>(std::count_if(
                static_cast<recording_module*>(c)->events.begin(), static_cast<recording_module*>(c)->events.end(),
                [](const recording_module::handled& h) { return h.kind == UET_PROG_CHANGE; })));
        return n;
    }
};

TEST(PatchSelect, MidiProgramChangeOnItsChannelSelectsAndEchoesOnce) {
    select_rig rig; // "Channel" 2: channel index 2
    rig.build();
    ASSERT_EQ(rig.synth->voice_count(), 2);
    rig.app.take_messages();

    rig.program_in(2, 3);
    EXPECT_EQ(rig.heard->got, std::vector<uint32_t>{0x03C2});
    EXPECT_EQ(rig.select->get_current_program(), 3);
    auto sent = rig.app.take_messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, fourcc("refr"));
    EXPECT_EQ(sent[0].handle, rig.doc.handle);
    EXPECT_EQ(select_rig::program_events(rig.beside), std::vector<int>{1});
    EXPECT_EQ(select_rig::program_events(rig.voiced), (std::vector<int>{1, 1}));

    // The same program, one at or above the program count (16), another
    // channel and other messages: nothing.
    rig.doc.refresh_pending = false; // the UI has refreshed
    rig.program_in(2, 3);
    rig.program_in(2, 16);
    rig.program_in(2, 40);
    rig.program_in(5, 7);
    rig.keys->out.send({rig.engine.now(), 0x403C92}); // a note-on
    rig.run(16);
    EXPECT_EQ(rig.heard->got.size(), 1u);
    EXPECT_EQ(rig.select->get_current_program(), 3);
    EXPECT_TRUE(rig.app.take_messages().empty());
    EXPECT_EQ(select_rig::program_events(rig.voiced), (std::vector<int>{1, 1}));
    EXPECT_EQ(rig.select->get_selections_handled(), 0u);
}

TEST(PatchSelect, SelectionFromTheUiSendsTheProgramOnce) {
    const struct {
        const char* channel;
        uint32_t status;
    } cases[] = {{"2", 0xC2}, {"-1", 0xC0}, {"15", 0xCF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        select_rig rig(c.channel);
        // Before the engine opens it a selection only stores the program.
        rig.select->on_command(ug_patch_sel::CMD_SELECT_PROGRAM, 2);
        rig.build();
        rig.run(16);
        EXPECT_TRUE(rig.heard->got.empty());
        EXPECT_EQ(rig.select->get_current_program(), 2);
        rig.app.take_messages();

        rig.select->queue_command(ug_patch_sel::CMD_SELECT_PROGRAM, 5);
        rig.run(48);
        EXPECT_EQ(rig.heard->got, std::vector<uint32_t>{c.status | 5 << 8});
        EXPECT_EQ(rig.select->get_current_program(), 5);
        EXPECT_EQ(rig.select->get_selections_handled(), 2u);
        EXPECT_EQ(select_rig::program_events(rig.beside), std::vector<int>{1});
        EXPECT_EQ(select_rig::program_events(rig.voiced), (std::vector<int>{1, 1}));
        EXPECT_TRUE(rig.app.take_messages().empty()) << "the UI side knows already";
    }
}

} // namespace
