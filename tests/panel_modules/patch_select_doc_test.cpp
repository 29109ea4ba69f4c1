// The document half of "Patch Select": programs the container selects go to
// the engine once, programs the engine took from MIDI come back into the
// container, and the stored forms of old versions load.

#include "panel_modules/Ctl_PatchSel.h"

#include "document/document_file_version.h"
#include "engine/ModuleRegistry.h"
#include "engine/connector.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "engine/helpers.h"
#include "engine/my_stream.h"
#include "modules/controls/ug_patch_sel.h"
#include "modules/midi/ug_midi_device.h"
#include "tools/patchwriter/patch_writer.h"

#include "tests/panel_modules/control_docs_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace panel_test;

namespace {

class midi_listener : public ug_midi_device {
public:
    ug_base* create_instance() override { return new midi_listener; }
    // Drops the time stamp and keeps the raw message, so the tests compare what was sent and in
    // which order, not when.
    void on_midi(uint32_t, uint32_t message) override { got.push_back(message); }
    std::vector<uint32_t> got;
};

class midi_sender : public ug_base {
public:
    ug_base* create_instance() override { return new midi_sender; }
    // Publishes the output as the only pin listed here, which is why the rig finds it as plug 0.
    void list_interface(InterfaceObjectArray& pins) override {
        pins.emplace_back(&out, pin_value_type::midi_output, "MIDI Out", DR_OUT, DT_MIDI, "", "", 0, "",
                          nullptr);
    }
    midi_output out;
};

struct select_rig : doc_rig {
    Ctl_PatchSel* doc_side = nullptr;
    ug_patch_sel* engine_side = nullptr;
    midi_sender* keys = nullptr;
    midi_listener* heard = nullptr;

    // The program is set before the module is added, so the selector starts from it. Either early
    // return leaves engine_side null, which each test that uses the rig asserts first. The wires
    // are made before the rig is built, and the first run lets the starting state settle before a
    // test looks at it.
    explicit select_rig(int program) {
        box.program = program;
        doc_side = dynamic_cast<Ctl_PatchSel*>(add("Patch Select"));
        if (!doc_side) return;
        engine_side = dynamic_cast<ug_patch_sel*>(build(doc_side));
        if (!engine_side) return;
        keys = rig.add<midi_sender>();
        heard = rig.add<midi_listener>();
        connect_plugs(keys->get_plug(0), engine_side->get_plug(ug_patch_sel::pn_midi_in));
        connect_plugs(engine_side->get_plug(ug_patch_sel::pn_midi_out), heard->get_plug(1));
        rig.build();
        rig.run(16);
    }
    // The UI pump: the refresh requests for the selector's document half.
    void pump() {
        // Takes the waiting messages out of the application and acts only on refresh requests for
        // this selector; the others are dropped. Until a test calls this, the container knows
        // nothing of a program that came in by MIDI.
        for (const auto& m : rig.app.take_messages())
            if (m.handle == doc_side->GetHandle() && m.id == fourcc("refr")) {
                // The request carries no data, so the stream it is handled with has nothing to
                // read.
                empty_stream none;
                static_cast<CUG*>(doc_side)->on_message(m.id, none);
            }
    }
    void program_in(int program) {
        // A program change has the status 0xC0 in its low byte and the program number in the next
        // one, so program 3 is sent as 0x03C0.
        keys->out.send({rig.engine.now(), static_cast<int32_t>(0xC0 | program << 8)});
        rig.run(16);
    }

    struct empty_stream : my_input_stream {
        int read(void*, int) override { return 0; }
        int64_t bytes_left() const override { return 0; }
    };
};

TEST(PanelPatchSelect, ProgramsGoToTheEngineOnceAndComeBackFromMidi) {
    select_rig r(2);
    ASSERT_TRUE(r.engine_side);
    EXPECT_EQ(r.engine_side->get_current_program(), 2) << "starts at the container's program";
    // Taking over the container's program at the start sends no MIDI.
    EXPECT_TRUE(r.heard->got.empty());

    // The container selects 5: sent once, as command 5's argument.
    r.box.SetCurrentPatch(5);
    r.rig.run(16);
    EXPECT_EQ(r.heard->got, std::vector<uint32_t>{0x05C0});
    EXPECT_EQ(r.engine_side->get_current_program(), 5);
    // The same program again: the container records the call, but the engine sends no second
    // message.
    r.box.SetCurrentPatch(5);
    r.rig.run(16);
    EXPECT_EQ(r.heard->got.size(), 1u);

    // MIDI program 3: echoed once; the container selects it after the UI
    // pump, and nothing more is sent.
    r.program_in(3);
    EXPECT_EQ(r.heard->got, (std::vector<uint32_t>{0x05C0, 0x03C0}));
    // The engine has already changed, but the container follows only when the refresh is pumped.
    EXPECT_EQ(r.box.program, 5);
    r.pump();
    EXPECT_EQ(r.box.program, 3);
    // Every selection is listed, the repeated 5 included; the 3 is the one made by the pump.
    EXPECT_EQ(r.box.selected, (std::vector<int>{5, 5, 3}));
    // Gives a command wrongly sent back for program 3 the time to come out as a third message.
    r.rig.run(32);
    EXPECT_EQ(r.heard->got.size(), 2u);
    EXPECT_FALSE(r.doc_side->IsRefreshPending());
}

TEST(PanelPatchSelect, AMidiProgramDoesNotUndoASelectionStillOnItsWay) {
    select_rig r(0);
    ASSERT_TRUE(r.engine_side);
    r.rig.engine.SetRunning(true);
    r.rig.engine.SetAudioAlive(true); // the audio thread drains: commands wait for a block
    // Program 4 is handled in this run and leaves a refresh waiting, which the pump below delivers
    // after the container has already moved on to 7.
    r.keys->out.send({r.rig.engine.now(), 0x04C0});
    r.rig.run(16);
    r.box.SetCurrentPatch(7); // sent, not yet handled
    r.pump();                 // the refresh for MIDI program 4
    EXPECT_EQ(r.box.program, 7) << "the container's later selection wins";
    r.rig.run(16);
    EXPECT_EQ(r.engine_side->get_current_program(), 7);
    // Each program is sent once and in the order of the events. A refresh that won over the later
    // selection would have brought 4 back.
    EXPECT_EQ(r.heard->got, (std::vector<uint32_t>{0x04C0, 0x07C0}));
    r.rig.engine.SetRunning(false);
}

// The selector's record at the versions where its form changes: before 50
// an int-slot control's record (from 19 with slots; at 18 slot 0 counts
// from 1), from 50 a module's.
TEST(PanelPatchSelect, OldRecordsLoadWithTheirValues) {
    doc_rig d; // the classes registered
    // A negative slot0 marks a record that must load without an old control. Versions 17 and 18
    // read the same text, with no slots in it, and differ only in the value slot 0 gets: 0 and 1.
    // At 49 the first entry of "int_slots", 4, is slot 0.
    const struct {
        int version;
        const char* record;
        int slot0;
    } cases[] = {
        {17, R"("plugs": [], "title": "Old", "switched_off": 0, "panel_rect": [1, 2, 3, 4])", 0},
        {18, R"("plugs": [], "title": "Old", "switched_off": 0, "panel_rect": [1, 2, 3, 4])", 1},
        {49, R"("legacy_index": 15, "plugs": [], "title": "Old", "switched_off": 0, "rect": [0, 0, 9, 9],)"
             R"( "int_slots": [4, 6], "panel_rect": [1, 2, 3, 4])",
         4},
        {50, R"("legacy_index": 15, "plugs": [{"class": "CPlug2", "pin": 0, "value": "3"}], "title": "New",)"
             R"( "switched_off": 0, "rect": [0, 0, 9, 9])",
         -1},
    };
    Module_Info* type = ModuleRegistry::Instance().LookupModule("Patch Select");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string json = "{\"version\": " + std::to_string(c.version) +
                                 R"(, "content": [{"object": {"class": "Ctl_PatchSel", )" + c.record + "}}]}";
        std::vector<uint8_t> bytes = qv::patch::write_patch(json);
        CMemFile file(bytes.data(), bytes.size());
        CArchive ar(&file, CArchive::load);
        // Has to match the version in the JSON, since it decides which form of the record is read.
        document_version_scope scope(c.version);
        std::unique_ptr<CObject> read(ar.ReadObject(nullptr));
        auto* select = dynamic_cast<Ctl_PatchSel*>(read.get());
        ASSERT_NE(select, nullptr);
        // Reading the wrong form would leave bytes over, even where the fields checked below
        // happened to look right.
        EXPECT_EQ(ar.GetBytesLeft(), 0u);
        EXPECT_EQ(select->GetModuleType(), type);
        if (c.slot0 < 0) {
            EXPECT_EQ(select->GetOldControl(), nullptr);
            EXPECT_EQ(select->GetTitle(), "New");
            ASSERT_EQ(select->GetPlugCount(), 1);
            // The module is never set up here, so the value is checked as the text the record
            // held.
            EXPECT_EQ(select->GetPlugs()[0]->GetStoredValueText(), "3");
            continue;
        }
        // Before version 50 the stored fields are found in the old control that the module keeps,
        // so the title and the rectangle are read from there.
        CControl* old = select->GetOldControl();
        ASSERT_NE(old, nullptr);
        EXPECT_EQ(old->GetSlotType(), SLOT_INT);
        EXPECT_EQ(old->GetSlotInt(0), c.slot0);
        EXPECT_EQ(old->GetTitle(), "Old");
        EXPECT_EQ(old->GetRect(VIEW_PANEL), CRect(1, 2, 3, 4));
    }
}

} // namespace
