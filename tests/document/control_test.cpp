// Panel-control modules: the slot-count rule, slots per program and their
// texts, the value road to the DSP side, taking over a wired input, the
// parameter face, and the stored records at each version gate.
#include "document/CContainer.h"
#include "document/CControl.h"
#include "document/CLine2.h"
#include "document/CPatchManager.h"
#include "document/document_file_version.h"
#include "engine/QvAudioMaster.h"
#include "engine/ug_container.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "tools/patchwriter/class_writers.h"
#include "tools/patchwriter/patch_writer.h"

#include "tests/document/control_fixture.h"
#include "tests/document/fake_parameter.h"
#include "tests/document/patch_rig_fixture.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace control_test;
using plug_test::listener;
using plug_test::test_doc;

namespace {

// Listens to the control's parameter face (code 31 and kin).
struct param_listener : listener {
    // A control has one listener list as a CUG and another as a generic_parameter. The cast picks
    // the parameter list; the panel rect test below uses the CUG one.
    explicit param_listener(CControl* c) : control(c) {
        static_cast<generic_parameter*>(c)->AddListener(this);
    }
    // Unregisters itself, so the control has to outlive the listener. In these tests the listener
    // is declared after the box that holds the control and is therefore destroyed first.
    ~param_listener() override {
        if (control) static_cast<generic_parameter*>(control)->RemoveListener(this);
    }
    // (code, datum) pairs heard.
    std::vector<std::pair<int, intptr_t>> heard() const {
        // Pairs the two arrays by index, which relies on the base listener adding to codes and
        // data in step.
        std::vector<std::pair<int, intptr_t>> r;
        for (size_t i = 0; i < codes.size(); ++i) r.emplace_back(codes[i], data[i]);
        return r;
    }
    CControl* control;
};

using heard_t = std::vector<std::pair<int, intptr_t>>;

} // namespace

// The four controls reach their slot count by different ways: a type without the ignore pin, a
// plain per-program control, the same type with the pin set to 1, and a lamp whose capacity is 1.
// Only the second keeps 128 slots, and being per-program follows from having more than one.
TEST(DocControlSlots, SlotCountRuleAndProgramChanges) {
    program_box box;
    // No "Ignore Program Change" plug: one slot whatever the program.
    auto* fixed = box.add_control<CTestControlDouble>("Control Test Fixed");
    auto* per_program = box.add_control<CTestControlDouble>();
    auto* ignoring = box.add_control<CTestControlDouble>();
    plug(ignoring, IGNORE_PROGRAM_CHANGE)->SetValueText("1");
    auto* lamp = box.add_control<CTestLamp>();
    struct {
        CControl* c;
        int slots;
    } rows[] = {{fixed, 1}, {per_program, 128}, {ignoring, 1}, {lamp, 1}};
    for (const auto& r : rows) {
        EXPECT_EQ(r.c->GetSlotCount(), r.slots);
        EXPECT_EQ(r.c->IsPerProgram(), r.slots > 1);
    }

    fixed->SetValueText("0.25");
    per_program->SetValueText("0.25");
    // Attached after the values are set, so that what they hear comes from the program change
    // alone.
    param_listener fixed_heard(fixed), per_program_heard(per_program);
    box.select(5);
    EXPECT_EQ(fixed->GetCurrentSlot(), 0);
    EXPECT_EQ(fixed->GetValueText(), "0.250") << "one value for every program";
    EXPECT_TRUE(fixed_heard.codes.empty());
    EXPECT_EQ(per_program->GetCurrentSlot(), 5);
    EXPECT_EQ(per_program->GetValueText(), "0.000") << "program 5 has its own value";
    // A program change arrives with datum 1, whereas an edit of the current slot through
    // SetSlotDouble arrives with 0.
    EXPECT_EQ(per_program_heard.heard(), (heard_t{{NOTIFY_VALUE_CHANGED, 1}}));
    per_program->SetValueText("0.75");
    box.select(0);
    EXPECT_EQ(per_program->GetValueText(), "0.250");
    EXPECT_EQ(per_program->GetSlotText(5), "0.750");

    // A program beyond the slots is clamped to the last one.
    box.program = 300;
    // The program was set without select, so no child was told. The control still answers 127,
    // because it asks its container for the program at the time of the call and limits 300 to its
    // last slot.
    EXPECT_EQ(per_program->GetCurrentSlot(), 127);
    per_program->SetValueText("0.5");
    EXPECT_EQ(per_program->GetSlotDouble(127), 0.5);
}

TEST(DocControlSlots, SlotTextsByType) {
    // The number of decimals follows the size of the value: 0.5 shows three, 12.345 two and 150
    // one. The sign counts too, so -3 shows three like a small number, while a positive 3 reads
    // "3.00" in the wiring test. An integer is read up to the first character that does not fit,
    // which turns "-7x" into -7.
    struct row {
        int type;
        const char* stored;
        const char* text;
    } rows[] = {
        {SLOT_DOUBLE, "0.5", "0.500"},    {SLOT_DOUBLE, "12.345", "12.35"}, {SLOT_DOUBLE, "150", "150.0"},
        {SLOT_DOUBLE, "-3", "-3.000"},    {SLOT_DOUBLE, "99.5", "99.50"},   {SLOT_FLOAT, "2.5", "2.50"},
        {SLOT_INT, "42", "42"},           {SLOT_INT, "-7x", "-7"},          {SLOT_TEXT, "a b", "a b"},
        {4, "1", "UnSupported Datatype"},
    };
    for (const row& r : rows) {
        // A new box per row starts at program 0, which is why GetValueText below has to agree with
        // the text of slot 0.
        program_box box;
        auto* c = static_cast<CControl*>(box.adopt(new any_control(control_type(), r.type)));
        c->SetSlotText(0, r.stored);
        EXPECT_EQ(c->GetSlotText(0), r.text) << r.type << " " << r.stored;
        EXPECT_EQ(c->GetValueText(), r.text);
        EXPECT_EQ(c->GetDatatype(), r.type);
    }

    // Indices outside the slots read slot 0 (or nothing without slots) and
    // are never written; a negative program reads slot 0 and writes nothing.
    program_box box;
    auto* c = box.add_control<CTestControlText>();
    c->SetSlotText(0, "first");
    // The slots run from 0 to 127, so 128 is the first index outside them.
    c->SetSlotText(128, "beyond");
    EXPECT_EQ(c->GetSlotText(128), "first");
    EXPECT_EQ(c->GetSlotText(100000), "first");
    box.program = -1;
    EXPECT_EQ(c->GetValueText(), "first");
    c->SetValueText("lost");
    EXPECT_EQ(c->GetSlotText(0), "first");
    auto* d = box.add_control<CTestControlDouble>();
    d->SetSlotDouble(3, 0.5);
    // Index -1 means the current program, and box.program is still -1 here. The read therefore
    // falls back to slot 0, which holds 0.0, and not to the 0.5 in slot 3; the write of 9.0 below
    // is dropped.
    EXPECT_EQ(d->GetSlotDouble(-1), 0.0) << "slot 0 while the program is negative";
    d->SetSlotDouble(-1, 9.0);
    EXPECT_EQ(d->GetSlotDouble(0), 0.0);
    auto* bare = box.add_control<CControl>(); // slot type 3 without storage
    bare->SetSlotText(0, "1");
    EXPECT_EQ(bare->GetSlotText(0), "");
    EXPECT_EQ(bare->GetSlotDouble(0), 0.0);
}

TEST(DocControlSlots, ASetNotifiesAndMarksOnlyWhenTheValueChanges) {
    test_doc doc;
    std::unique_ptr<ug_base> engine_side; // goes after the control, which only forgets it
    program_box box(&doc);
    auto* c = box.add_control<CTestControlDouble>();
    engine_side.reset(c->CreateDspObject());
    auto* dsp = static_cast<control_dsp*>(c->GetDspObject());
    ASSERT_NE(dsp, nullptr);
    // Creating the DSP object has already queued CONTROL_CMD_CREATED. It is cleared so that the
    // comparisons below see only what the edits send.
    dsp->commands.clear();
    param_listener heard(c);

    c->SetSlotDouble(-1, 0.0); // holds 0 already
    // The value is compared, not its spelling: "0" equals the stored 0 although the slot reads
    // back as "0.000".
    c->SetSlotText(0, "0");
    EXPECT_TRUE(heard.codes.empty());
    EXPECT_EQ(doc.modified, 0);
    EXPECT_TRUE(dsp->commands.empty());

    // The box is at program 0, so -1 edits slot 0. One real change has three effects: a
    // notification, a modified mark and a command to the DSP side.
    c->SetSlotDouble(-1, 0.5);
    EXPECT_EQ(heard.heard(), (heard_t{{NOTIFY_VALUE_CHANGED, 0}}));
    EXPECT_EQ(doc.modified, 1);
    EXPECT_EQ(dsp->commands, (std::vector<std::pair<int32_t, int32_t>>{{CONTROL_CMD_VALUE_CHANGED, 0}}));

    // Another program's slot: stored and marked, but nobody is told.
    c->SetSlotDouble(9, 0.25);
    EXPECT_EQ(heard.codes.size(), 1u);
    EXPECT_EQ(doc.modified, 2);
    EXPECT_EQ(c->GetSlotDouble(9), 0.25);

    // Copying over the current slot tells once.
    c->CopySlot(9, -5, 500);
    EXPECT_EQ(c->GetSlotDouble(0), 0.25);
    EXPECT_EQ(c->GetSlotDouble(127), 0.25);
    EXPECT_EQ(heard.codes.size(), 2u);
    c->CopySlot(128, 0, 3); // a source outside the slots: nothing
    EXPECT_EQ(heard.codes.size(), 2u);
}

TEST(DocControlDsp, TheEngineReadsTheSlotOfTheProgramItWasToldAbout) {
    test_doc doc;
    program_box box(&doc);
    auto* c = box.add_control<CTestControlDouble>();
    // Gives 0.0, 0.5 and 12.7. Slot 0 holds 0.0 beforehand, so only two of the three sets change
    // anything and mark the document.
    for (int p : {0, 5, 127}) c->SetSlotDouble(p, p / 10.0);
    box.select(5);
    auto* dsp = static_cast<control_dsp*>(c->CreateDspObject());
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(dsp->commands, (std::vector<std::pair<int32_t, int32_t>>{{CONTROL_CMD_CREATED, 0}}));
    dsp_control_slots* slots = c->GetControlSlots();
    ASSERT_NE(slots, nullptr);
    // With program 5 selected, -1 reads slot 5 and gives 0.5; an explicit 127 reads its own slot
    // whatever the current program is.
    dsp->restore_value(-1, false);
    dsp->restore_value(127, false);
    EXPECT_EQ(dsp->read, (std::vector<double>{0.5, 12.7}));
    // The integer view cuts the fraction off: 12.7 becomes 12.
    EXPECT_EQ(slots->GetSlotInt(127), 12);
    EXPECT_EQ(slots->GetSlotDouble(5000), 0.0) << "outside the slots";

    // A program change moves what the engine reads as current.
    box.select(0);
    EXPECT_EQ(slots->GetSlotDouble(-1), 0.0);

    // "refr": the DSP side's value text goes into the current slot.
    dsp->value_text = "0.875";
    param_listener heard(c);
    c->Refresh();
    EXPECT_EQ(c->GetSlotDouble(0), 0.875);
    // A refresh is heard with datum 1, like a program change and unlike an edit.
    EXPECT_EQ(heard.heard(), (heard_t{{NOTIFY_VALUE_CHANGED, 1}}));
    // Two marks come from the sets of slots 5 and 127, the third from the refresh. The two calls
    // of select add none, so changing the program does not mark the document.
    EXPECT_EQ(doc.modified, 3);

    // The engine goes first: the control forgets its object.
    c->ForgetDspObject();
    delete dsp;
}

// Uses the live type because its queue_command passes on to ug_base, so a command travels through
// the engine to restore_value. The plain type would only write it into its list.
TEST(DocControlDsp, AnEditReachesTheBuiltTwinThroughTheEngine) {
    QvAudioMaster engine(nullptr);
    test_doc doc;
    // The engine has to be known to the application and to the DSP container before BuildDsp makes
    // the twin, or the commands would have no engine to pass through.
    doc.app.engine = &engine;
    program_box box(&doc);
    auto* c = box.add_control<CTestControlDouble>("Control Test Live");
    ug_container dsp, programs;
    dsp.set_engine(&engine);
    c->BuildDsp(&dsp, &programs);
    auto* twin = dynamic_cast<control_dsp*>(c->GetDspObject());
    ASSERT_NE(twin, nullptr);
    // Drops whatever was read while the twin was built, so that the list below holds only reads
    // caused by the steps that follow.
    twin->read.clear();
    box.select(5);
    c->SetValueText("0.5");
    c->SetSlotDouble(6, 0.25); // not the current program: the twin is not told
    // One entry means one read: the edit of slot 5. Neither the program change nor the edit of
    // slot 6 adds another.
    EXPECT_EQ(twin->read, std::vector<double>{0.5});
    // The two DSP containers are declared after the box and so are destroyed before it. The
    // control has to let go of its twin while that still exists.
    c->ForgetDspObject();
}

TEST(DocControlDsp, DeletingAControlStopsAnEngineThatStillReadsIt) {
    test_doc doc;
    program_box box(&doc);
    auto* c = box.add_control<CTestControlDouble>();
    std::unique_ptr<ug_base> dsp(c->CreateDspObject());
    doc.app.running = true;
    // Taken off the child list first, because the box would otherwise keep a pointer to a deleted
    // control.
    box.children.erase(std::find(box.children.begin(), box.children.end(), c));
    delete c;
    EXPECT_EQ(doc.app.stops, 1);
    // The DSP object outlives the control here, so its way back to the document has to be cleared
    // by the control's destructor.
    EXPECT_EQ(dsp->get_document_module(), nullptr);

    // Without a DSP object nothing is stopped.
    doc.app.running = true;
    auto* idle = box.add_control<CTestControlDouble>();
    box.children.erase(std::find(box.children.begin(), box.children.end(), idle));
    delete idle;
    // Still the one stop from the first control, although the application was marked as running
    // again.
    EXPECT_EQ(doc.app.stops, 1);
}

TEST(DocControlWiring, AFirstWireTakesOverTheInputItDrives) {
    test_doc doc;
    program_box box(&doc);
    auto* c = box.add_control<CTestControlDouble>();
    // The old hint and the 1.0 in slot 7 are there to be overwritten. The takeover clears the hint
    // and writes the input's "3" into all the slots, so slot 7 has to read "3.00" as well.
    c->SetHint("old hint");
    c->SetSlotDouble(7, 1.0);
    CUG* filter = box.add("Control Target");
    ASSERT_TRUE(plug(c, VALUE_OUT)->ConnectTo(plug(filter, CUTOFF_IN)));
    EXPECT_EQ(c->GetTitle(), "Cutoff");
    EXPECT_EQ(c->GetHint(), "");
    for (int p : {0, 7, 127}) EXPECT_EQ(c->GetSlotText(p), "3.00") << p;
    EXPECT_EQ(c->GetSlotCount(), 128) << "a per-program input keeps programs apart";

    // A second wire from the same output changes nothing.
    CUG* other = box.add("Control Target");
    // A value other than 3, so that a second takeover would show up as "9.00" in the slots.
    plug(other, CUTOFF_IN)->SetValueText("9");
    ASSERT_TRUE(plug(c, VALUE_OUT)->ConnectTo(plug(other, CUTOFF_IN)));
    EXPECT_EQ(c->GetTitle(), "Cutoff");
    EXPECT_EQ(c->GetSlotText(0), "3.00");

    // An input that is a setting makes the control ignore program changes.
    auto* setting = box.add_control<CTestControlDouble>();
    // Mode carries IO_SETTING, which sets the control's ignore pin to 1. That reduces it to one
    // slot, and the slot takes the input's 5.
    ASSERT_TRUE(plug(setting, VALUE_OUT)->ConnectTo(plug(filter, MODE_IN)));
    EXPECT_EQ(setting->GetTitle(), "Mode");
    EXPECT_EQ(plug(setting, IGNORE_PROGRAM_CHANGE)->GetValueText(), "1");
    EXPECT_EQ(setting->GetSlotCount(), 1);
    EXPECT_EQ(setting->GetValueText(), "5.00");

    // A MIDI output keeps its title.
    auto* midi = box.add_control<CTestControlDouble>();
    midi->SetTitle("Keys");
    ASSERT_TRUE(plug(midi, MIDI_OUT)->ConnectTo(plug(filter, TARGET_MIDI_IN)));
    EXPECT_EQ(midi->GetTitle(), "Keys");

    // An empty input value leaves the slots alone.
    auto* text = box.add_control<CTestControlText>();
    text->SetAllSlotsText("keep");
    ASSERT_TRUE(plug(text, TEXT_OUT)->ConnectTo(plug(filter, NAME_IN)));
    // The title is taken over even though the empty value is not, so the two parts of the takeover
    // are decided separately.
    EXPECT_EQ(text->GetTitle(), "Name");
    EXPECT_EQ(text->GetSlotText(42), "keep");
}

TEST(DocControlParameter, ControllerNrpnRectAndTitle) {
    program_box box;
    auto* c = box.add_control<CTestControlDouble>();
    auto* fixed = box.add_control<CTestControlDouble>("Control Test Fixed");
    EXPECT_EQ(c->GetMidiControllerId(), -1);
    EXPECT_EQ(c->GetNrpn(), 0);
    EXPECT_EQ(fixed->GetMidiControllerId(), -1) << "no such parameter";
    // A type without the pin answers -1, which keeps it apart from a control whose NRPN is 0, the
    // pin's default.
    EXPECT_EQ(fixed->GetNrpn(), -1);

    param_listener heard(c);
    c->SetMidiControllerId(7);
    EXPECT_EQ(c->GetMidiControllerId(), 7);
    EXPECT_EQ(plug(c, CONTROLLER_ID)->GetValueText(), "7");
    // Only a lower bound is checked, so the test does not depend on how many times one change is
    // announced.
    EXPECT_GE(std::count(heard.codes.begin(), heard.codes.end(), int{NOTIFY_CONTROLLER_CHANGED}), 1);
    // Values are limited to 0 to 16383, the range of a 14-bit MIDI number: 200 stays, 20000
    // becomes 16383 and -5 becomes 0.
    for (auto [given, kept] : {std::pair{200, 200}, {20000, 16383}, {-5, 0}}) {
        c->SetNrpn(given);
        EXPECT_EQ(c->GetNrpn(), kept) << given;
    }
    EXPECT_GE(std::count(heard.codes.begin(), heard.codes.end(), int{NOTIFY_CONTROLLER_CHANGED2}), 1);

    // The panel rect is the control's own; its listeners hear code 35.
    listener moved;
    static_cast<CUG*>(c)->AddListener(&moved);
    EXPECT_EQ(c->GetRect(VIEW_PANEL), CRect(0, 0, 10, 10));
    c->SetRect(VIEW_PANEL, CRect(1, 2, 30, 40));
    c->SetRect(VIEW_PANEL, CRect(1, 2, 30, 40));
    EXPECT_EQ(c->GetRect(VIEW_PANEL), CRect(1, 2, 30, 40));
    // The second SetRect passed the same rectangle, so it adds no notification.
    EXPECT_EQ(moved.count(NOTIFY_MOVED), 1);
    EXPECT_EQ(moved.data.back(), VIEW_PANEL);
    // The structure view keeps a rectangle of its own; setting it goes by the view argument, not
    // through the panel rectangle.
    c->SetRect(VIEW_STRUCTURE, CRect(5, 5, 9, 9));
    EXPECT_EQ(c->GetRect(VIEW_STRUCTURE), CRect(5, 5, 9, 9));
    // moved is destroyed before the box and its control, so it has to leave the list here.
    static_cast<CUG*>(c)->RemoveListener(&moved);

    // The name is the title; a new title re-creates the visuals.
    listener parent;
    // This one listens on the container, because the request to re-create the visuals is sent
    // there and not to the control's own listeners.
    box.AddListener(&parent);
    c->SetName("Level");
    EXPECT_EQ(c->GetTitle(), "Level");
    EXPECT_EQ(c->GetName(), "Level");
    EXPECT_EQ(parent.count(NOTIFY_PLUGS_CHANGED), 1);
    box.RemoveListener(&parent);
}

TEST(DocControlParameter, TheHintPseudoParameterComesLast) {
    // The maker is shared by all controls, not held by one, so the previous one is kept and put
    // back at the end for the tests that run later.
    auto previous = CControl::SetHintParameterMaker([](CControl* c) -> generic_parameter* {
        return new fake_parameter(DT_TEXT, "hint of " + c->GetTitle());
    });
    // Counted while the maker is in place, so one is taken off to get the number of parameters
    // without the hint. The same number has to come back once the maker is cleared.
    const size_t before = CTestControlDouble(control_type()).GetOwnParameters().size() - 1;
    {
        CTestControlDouble c(control_type());
        ASSERT_EQ(c.GetOwnParameters().size(), before + 1);
        EXPECT_EQ(c.GetOwnParameters().back()->GetValueText(), "hint of Control Test");
    }
    CControl::SetHintParameterMaker(nullptr);
    EXPECT_EQ(CTestControlDouble(control_type()).GetOwnParameters().size(), before);
    CControl::SetHintParameterMaker(previous);
}

TEST(DocControlSlots, TheDocumentContainersProgramsReachItsControls) {
    std::unique_ptr<CContainer> root(new CContainer(plug_test::type("Container")));
    root->Setup(false);
    auto* c = new CTestControlDouble(control_type());
    root->AddChild(c);
    // Starts from a CDocOb pointer, so the cast succeeds only if the container itself implements
    // the program interface; being a document object is not enough.
    ASSERT_NE(dynamic_cast<current_program_source*>(static_cast<CDocOb*>(root.get())), nullptr);
    c->SetSlotDouble(root->GetCurrentPatch(), 0.5);
    // Copies the current program's 0.5 to programs 3 to 5, both ends included. The neighbours 2
    // and 6 are checked to show that the range goes no further.
    root->CopyCurrentProgram(3, 5);
    for (auto [program, value] : {std::pair{2, 0.0}, {3, 0.5}, {5, 0.5}, {6, 0.0}})
        EXPECT_EQ(c->GetSlotDouble(program), value) << program;

    // A program change of the container: the control shows that program.
    c->SetSlotDouble(9, 0.75);
    root->SetCurrentPatch(9);
    EXPECT_EQ(c->GetCurrentSlot(), 9);
    EXPECT_EQ(c->GetValueText(), "0.750");
}

// --- stored records ------------------------------------------------------------

namespace {

// Adds the test classes to the default writers, all with the same control writer, since they store
// nothing beyond a control's own fields. The table is built at the first call and then reused.
const qv::patch::class_writer_table& writers() {
    static const qv::patch::class_writer_table t = [] {
        qv::patch::class_writer_table table = qv::patch::default_class_writers();
        for (const char* name : {"CTestControlDouble", "CTestControlText", "CTestControlInt", "CTestLamp"})
            table.add({name, 1, &qv::patch::write_control_part});
        return table;
    }();
    return t;
}

// One control record of that class at that version, read and set up.
struct loaded_control {
    std::unique_ptr<CObject> object;
    uint64_t left = 0;
    // Gives null when nothing was read or the object is not a control, so callers check it before
    // use.
    CControl* get() const { return dynamic_cast<CControl*>(object.get()); }
};

// Writes a patch in memory from JSON and reads it back. The type name is stored only for versions
// above 78. The plug entry is pin 4, IGNORE_PROGRAM_CHANGE, with value "0", which leaves a control
// of the test type with its 128 slots. The integer after the record is a marker: a reader that
// takes too few or too many bytes gets something other than 12345.
loaded_control load(int version, const std::string& cls, const std::string& fields) {
    register_control_types();
    const std::string json = "{\"version\": " + std::to_string(version) +
                             ", \"content\": [{\"object\": {\"class\": \"" + cls + "\", " +
                             (version > 78 ? "\"type\": \"Control Test\", " : "") +
                             "\"plugs\": [{\"class\": \"CPlug2\", \"pin\": 4, \"value\": \"0\"}]" +
                             (fields.empty() ? "" : ", " + fields) + "}}, {\"int32\": 12345}]}";
    std::vector<uint8_t> bytes = qv::patch::write_patch(json, writers());
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    // The record has to be read under the version it was written for, and the scope also lasts
    // through Setup below.
    document_version_scope scope(version);
    loaded_control r;
    r.object.reset(ar.ReadObject(nullptr));
    int32_t marker = 0;
    ar >> marker;
    EXPECT_EQ(marker, 12345) << "the record was read to its end";
    r.left = ar.GetBytesLeft();
    if (r.get()) r.get()->Setup(true);
    return r;
}

} // namespace

// Neighbouring versions show where a field starts: 18 and 19 for the slots, 60 and 61 for the
// hint, 83 and 84 for the parameter id. The panel rectangle is present up to 61 and gone by 83.
// Slot 3 is checked because it is the last of the four stored values.
TEST(DocControlArchive, FieldsAtEachVersionGate) {
    struct row {
        int version;
        const char* fields;
        int parameter_id;
        const char* slot3;
        CRect rect;
        const char* hint;
    } rows[] = {
        {18, R"("panel_rect": [1, 2, 3, 4])", 0, "0.000", CRect(1, 2, 3, 4), ""},
        {19, R"("double_slots": [0.1, 0.2, 0.3, 0.4], "panel_rect": [1, 2, 3, 4])", 0, "0.400",
         CRect(1, 2, 3, 4), ""},
        {60, R"("double_slots": [0.1, 0.2, 0.3, 0.4], "panel_rect": [1, 2, 3, 4])", 0, "0.400",
         CRect(1, 2, 3, 4), ""},
        {61, R"("double_slots": [0.1, 0.2, 0.3, 0.4], "panel_rect": [1, 2, 3, 4], "hint": "Turn")", 0,
         "0.400", CRect(1, 2, 3, 4), "Turn"},
        {83, R"("double_slots": [0, 0, 0, 7], "hint": "h")", 0, "7.00", CRect(), "h"},
        {84, R"("parameter_id": 4711, "double_slots": [0, 0, 0, 7], "hint": "h")", 4711, "7.00", CRect(),
         "h"},
        {110000, R"("parameter_id": -2, "double_slots": [0, 0, 0, 150])", -2, "150.0", CRect(), ""},
    };
    for (const row& r : rows) {
        loaded_control c = load(r.version, "CTestControlDouble", r.fields);
        ASSERT_NE(c.get(), nullptr) << r.version;
        EXPECT_EQ(c.get()->GetParameterId(), r.parameter_id) << r.version;
        EXPECT_EQ(c.get()->GetSlotText(3), r.slot3) << r.version;
        EXPECT_EQ(c.get()->GetRect(VIEW_PANEL), r.rect) << r.version;
        EXPECT_EQ(c.get()->GetHint(), r.hint) << r.version;
        // Four values were stored, so slot 4 keeps its initial 0; only a single stored value is
        // copied to the other programs.
        EXPECT_EQ(c.get()->GetSlotText(4), "0.000") << "no spread from more than one slot";
    }
}

TEST(DocControlArchive, OneStoredSlotSpreadsOverEveryProgram) {
    struct row {
        const char* cls;
        const char* fields;
        const char* every;
    } rows[] = {
        {"CTestControlDouble", R"("double_slots": [0.5])", "0.500"},
        {"CTestControlInt", R"("int_slots": [3])", "3"},
        {"CTestControlText", R"("text_slots": ["on"])", "on"},
        // The count decides, not the text array's own count.
        {"CTestControlText", R"("slot_count": 1, "text_slots": [])", ""},
    };
    for (const row& r : rows) {
        loaded_control c = load(110000, r.cls, r.fields);
        ASSERT_NE(c.get(), nullptr);
        // Samples the first two slots, the middle and the last, which would show a spread that
        // stops early.
        for (int p : {0, 1, 64, 127}) EXPECT_EQ(c.get()->GetSlotText(p), r.every) << r.cls << " " << p;
    }
    // A one-slot display control has nothing to spread.
    loaded_control lamp = load(110000, "CTestLamp", R"("double_slots": [0.5])");
    EXPECT_EQ(lamp.get()->GetSlotText(0), "0.500");
}

TEST(DocControlArchive, CountsBeyondTheSlotsAndTruncatedRecords) {
    // More values than slots: what fits is kept, the rest is read past.
    std::string many, texts;
    // Makes 130 values, 0 to 129, two more than the slots hold. Slot 127 has to keep 127, and the
    // hint, stored after the values, reads correctly only if 128 and 129 were read past.
    for (int i = 0; i < 130; ++i) {
        many += (i ? ", " : "") + std::to_string(i);
        texts += std::string(i ? ", " : "") + "\"t" + std::to_string(i) + "\"";
    }
    loaded_control d =
        load(110000, "CTestControlDouble", "\"double_slots\": [" + many + "], \"hint\": \"after\"");
    EXPECT_EQ(d.get()->GetSlotDouble(127), 127.0);
    EXPECT_EQ(d.get()->GetHint(), "after");
    loaded_control i = load(110000, "CTestControlInt", "\"int_slots\": [" + many + "], \"hint\": \"after\"");
    EXPECT_EQ(i.get()->GetSlotInt(127), 127);
    EXPECT_EQ(i.get()->GetHint(), "after");
    loaded_control t =
        load(110000, "CTestControlText", "\"text_slots\": [" + texts + "], \"hint\": \"after\"");
    EXPECT_EQ(t.get()->GetSlotText(127), "t127");
    EXPECT_EQ(t.get()->GetHint(), "after");
    // Fewer texts than slots: the rest read empty, never out of range.
    loaded_control few = load(110000, "CTestControlText", R"("text_slots": ["a", "b"])");
    EXPECT_EQ(few.get()->GetSlotText(1), "b");
    EXPECT_EQ(few.get()->GetSlotText(2), "");

    // A count larger than the bytes left is refused before anything is read.
    for (const char* cls : {"CTestControlDouble", "CTestControlInt"}) {
        // The record claims a hundred million values but holds one. The exception leaves load
        // before the marker is read, so no marker check runs here.
        EXPECT_THROW(load(110000, cls, R"("slot_count": 100000000, "double_slots": [1])"), CArchiveException)
            << cls;
    }
}

TEST(DocControlArchive, PatchMemoryKeepsEveryProgramsSlot) {
    program_box box;
    auto* c = box.add_control<CTestControlText>();
    c->SetSlotText(0, "zero");
    c->SetSlotText(127, "last");
    // This is the patch rig's program_box, which hands its list of modules to the manager, not the
    // container that owns the control.
    patch_test::program_box programs;
    programs.list = {c};
    CPatchManager manager(&programs);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        manager.WritePatchMemory(&programs, ar, false);
        // The archive is closed before the file is rewound, so that buffered bytes have reached
        // the file when it is read.
        ar.Close();
    }
    // Overwrites all the slots, so the texts found below can only come from the patch memory.
    c->SetAllSlotsText("changed");
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    ASSERT_TRUE(manager.ReadPatchMemory(&programs, ar, false));
    EXPECT_EQ(c->GetSlotText(0), "zero");
    // Slot 64 was empty when stored and has to come back empty in place of "changed", so empty
    // slots are restored too and not skipped.
    EXPECT_EQ(c->GetSlotText(64), "");
    EXPECT_EQ(c->GetSlotText(127), "last");
}
