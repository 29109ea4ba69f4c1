/*
 * Exercises the registry that maps module ids to type records: its built-in tables, lookup by id
 * or old number, binding of factories after registration, GUI descriptions, file kinds and loading
 * of module libraries. A fresh ModuleRegistry holds the legacy table; register_builtin_modules
 * adds the rest, and factories are bound later by id. Fake factories return marker addresses or
 * count their calls, so the tests can see which one the registry used. Several hooks are static
 * and outlive any one registry, so tests that set them put them back. Messages are caught by a
 * scoped_capture and counted.
 */
#include "engine/ModuleRegistry.h"

#include "engine/it_enum_list.h"
#include "framework/message_box.h"
#include "framework/native_library.h"
#include "framework/os.h"
#include "hosting/qv_module_abi.h"
#include "test_paths.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <gtest/gtest.h>

#include <set>

namespace {
// Factories in these tests answer marker addresses that are never used as objects.
int dsp_marker, doc_marker;
// Gives the same address on each call, so a test can compare what the registry created with a
// second call to this function.
ug_base* fake_dsp() {
    return reinterpret_cast<ug_base*>(&dsp_marker);
}
Module_Info* last_doc_type = nullptr;
// Keeps the type it was called with, so a test can check that the registry passes the record it
// looked up, also when the caller used an old number.
CDocOb* fake_doc(Module_Info* type) {
    last_doc_type = type;
    return reinterpret_cast<CDocOb*>(&doc_marker);
}
// These two are only addresses for list_two_pins to hand out; LateBinding checks that the stored
// pins no longer point at them.
float* listed_block;
short listed_value;
// One pin carries a variable pointer and the other a buffer pointer, so both kinds of leftover
// pointer are covered. Both pass 0 as flags, which makes a flag added for audio inputs visible.
void list_two_pins(InterfaceObjectArray& pins) {
    pins.emplace_back(&listed_value, pin_value_type::int16, "Mode", DR_IN, DT_ENUM, "0", "a,b", 0, "",
                      nullptr);
    pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Signal", DR_IN, DT_AUDIO, "0", "", 0, "",
                      &listed_block);
}

// A bare ModuleRegistry has just the legacy table, so tests that need catalogue types such as
// Oscillator start from this.
struct full_registry {
    ModuleRegistry r;
    full_registry() { register_builtin_modules(r); }
};
} // namespace

TEST(ModuleRegistry, CatalogueIdsFlagsAndOldNumbers) {
    // Must come before the registry: registration happens while full_registry is constructed, and
    // a duplicate id would be reported right then.
    qv::scoped_capture cap;
    full_registry f;
    EXPECT_EQ(cap.sink.count(), 0u); // no duplicate among the built-in ids
    struct row {
        const char* id;
        int old_id;
        int flags; // as registered, before the constructor's 0x1000
        // False for the types whose pins come from static records. They must lack
        // MT_LISTS_OWN_PINS, and StaticRecordPinsInTabledOrder checks their pins one by one.
        bool listed = true;
    } rows[] = {
        // legacy table
        {"Audio Out", 1, 0x108},
        {"ADSR", 2, 0x100},
        {"Container", 3, 0x103},
        {"IO Mod", 4, 0x106},
        {"Slider", 5, 0x180},
        {"Text Entry", 6, 0x180},
        {"List Entry", 7, 0x180},
        {"MIDI Player", 8, 0x100},
        {"Midi to CV", 9, 0x160},
        {"Level Adj", 11, 0x100},
        {"SV Filter", 12, 0x100},
        {"VCA", 13, 0x100},
        {"Drum Trigger", 14, 0x160},
        {"Patch Select", 15, 0x100},
        {"MIDI In", 16, 0x100},
        {"Delay", 17, 0x100},
        {"MIDI Adder(obsolete)", 18, 0x8},
        {"Clipper", 19, 0x100},
        {"Monitor", 20, 0x180},
        {"Filter2 obsolete", 21, 0x100},
        {"Thrasher", 22, 0x100},
        {"Switch", 23, 0x108},
        {"Switch2", 24, 0x108},
        {"Filter obs", 25, 0x108},
        {"Inverter", 26, 0x100},
        {"Sample Player obsolete", 27, 0x168},
        {"Notesource", 28, 0x8},
        {"Audio In", 29, 0x108},
        {"MIDI Out", 30, 0x100},
        {"Controllers", 31, 0x100},
        {"VoiceMonitor", 32, 0x108},
        {"Button", 33, 0x188},
        {"Z-Filter obsolete", 34, 0x100},
        {"Panel Group", 35, 0x80},
        {"X-Mix", 36, 0x100},
        {"Pan", 37, 0x100},
        {"Switch (1->Many)", 38, 0x100},
        {"Switch (Many->1)", 39, 0x100},
        {"VST Plugin", 40, 0x108},
        {"Peak Follower", 41, 0x100},
        {"Line", 42, 0x108},
        {"Group", 43, 0x88},
        {"Step Sequencer", 44, 0x180},
        // built-in catalogue
        {"Sub Panel", 102, 0x80},
        {"Sound In", 116, 0x100},
        {"Sound Out", 115, 0x100},
        {"VST Input", 94, 0x8},
        {"VST Output", 95, 0x8},
        {"Oscillator", 0, 0x100},
        {"Phase Dist Osc", 87, 0x100},
        {"1 Pole HP", 101, 0x100},
        {"1 Pole LP", 58, 0x100},
        {"All Pass", 67, 0x100},
        {"Moog Filter", 48, 0x100},
        {"Parametric EQ", 109, 0x100},
        {"Float Adder", 71, 0x8},
        {"WaveShaper", 47, 0x180},
        {"WaveShaper2", 76, 0x180},
        {"1 KHz Tone", 80, 0x100},
        {"8 Stage Env", 50, 0x100},
        {"Multistage Env", 96, 0x180},
        {"Delay2", 117, 0x100},
        {"Feedback Delay", 124, 0x100},
        {"Comparator", 98, 0x100},
        {"Monostable", 89, 0x100},
        {"random", -1, 0x100},
        {"Sample and Hold", 65, 0x100},
        {"Binary Counter", 82, 0x100},
        {"Step Counter2", 125, 0x100},
        {"Step Counter", 93, 0x100},
        {"Decade Counter", 83, 0x100},
        {"NOR Gate", 57, 0x100},
        {"NAND Gate", 55, 0x100},
        {"XOR Gate", 54, 0x100},
        {"OR Gate", 53, 0x100},
        {"AND Gate", 52, 0x100},
        {"NOT Gate", 56, 0x100},
        {"Shift Register", 85, 0x100},
        {"Fixed Values", 62, 0x100},
        {"Voltage To List", 99, 0x100},
        {"FloatToVolts", -1, 0x100, false},
        {"VoltsToFloat", -1, 0x100, false},
        {"OS Command", 110, 0x100},
        {"Denormal Detector", 105, 0x100},
        {"Denormal Cleaner", 104, 0x100},
        {"Ceil", 112, 0x100},
        {"Divide", 107, 0x100},
        {"Floor", 111, 0x100},
        {"Multiply", 106, 0x100},
        {"Subtract", 108, 0x100},
        {"Ring Modulator", 61, 0x100},
        {"Quantiser", 103, 0x100},
        {"Rectifier", 51, 0x100},
        {"Freq Response Test", 59, 0x100},
        {"MIDI Adder2", 74, 0x8},
        {"Control Plugs", 121, 0x100},
        {"Trigger to MIDI", 84, 0x100},
        {"Freq Analyser", 68, 0x180},
        {"GenProg", 78, 0x100},
        {"GenProg Trigger", 79, 0x100},
        {"Peak Meter", 60, 0x180},
        {"LED Indicator", 49, 0x180},
        {"MIDI Automator", 90, 0x140},
        {"MIDI Automator Output", 91, 0x8},
        {"MIDI Filter", 92, 0x100},
        {"KeyBoard", 64, 0x180},
        {"MIDI Monitor", 77, 0x180},
        {"MIDI Recorder", 81, 0x100},
        {"Soundfont Oscillator", 114, 0x180},
        {"Soundfont Player", 86, 0x1e0},
        {"Drum Sequencer", 46, 0x180},
        {"Voice Combiner", 118, 0x100},
        {"Volt Meter", 100, 0x180},
        {"Wave Player", 122, 0x100},
        {"Wave Recorder", 123, 0x100},
        {"Patch Mem - Text in", -1, 0x100},
        {"Patch Parameter - Level Out", -1, 0x100},
        {"PatchMemListIn2", -1, 0x100, false},
        {"PatchMemFloatIn", -1, 0x100, false},
        {"PatchMemFloatOut", -1, 0x100, false},
        {"PatchMemFloatOutB", -1, 0x100, false},
        {"Control Group", 120, 0x88},
        {"Image", -1, 0x180},
        {"Joystick Image", -1, 0x180},
        {"Tinted Image", -1, 0x180},
        {"List Entry2", -1, 0x180},
        {"Text Entry2", -1, 0x180},
        {"Paged Group", -1, 0x180},
        {"Image to Frame", -1, 0x100},
        {"Bool Splitter", -1, 0x100},
        {"Bools to List", -1, 0x100},
        {"List To Bools", -1, 0x100},
        {"Float To Bool", -1, 0x100},
        {"Increment", -1, 0x100},
        {"Increment2", -1, 0x100},
        {"Int to List", -1, 0x100},
        {"Spring", -1, 0x100},
        {"System Command2", -1, 0x100},
        {"Text To Float", -1, 0x100},
        {"UiAnimationScaleDb", -1, 0x100, false},
        {"UiFloatScaler", -1, 0x100, false},
        {"PatchMemListIn_B", -1, 0x100, false},
        {"Plugin", 113, 0x100},
    };
    // insert().second is false for a number already in the set, which catches two types claiming
    // the same old number.
    std::set<int> old_ids;
    for (const auto& r : rows) {
        Module_Info* t = f.r.LookupModule(r.id);
        // Stops the test on a missing type, since the following lines dereference the pointer.
        ASSERT_NE(t, nullptr) << r.id;
        EXPECT_STREQ(t->GetUniqueId(), r.id);
        EXPECT_EQ(t->GetOldNumericId(), r.old_id) << r.id;
        EXPECT_EQ(t->GetFlags(), r.flags | (r.listed ? MT_LISTS_OWN_PINS : 0)) << r.id;
        EXPECT_FALSE(t->HasDspFactory()) << r.id; // nothing bound in a bare registry
        // Zero is a real old number (Oscillator), so the test is >= 0. Types with -1 have no
        // number; many share that value and would collide in the set.
        if (r.old_id >= 0) {
            EXPECT_TRUE(old_ids.insert(r.old_id).second) << "old id used twice: " << r.old_id;
            // An old number spelled with the BI prefix must reach the very same record as the id:
            // "BI102" and "Sub Panel" give one pointer.
            EXPECT_EQ(f.r.LookupModule(CString::Formatted("BI%d", r.old_id)), t) << r.id;
        }
    }
    // Catches the opposite error to the loop: a type registered but absent from the table. A new
    // built-in type therefore needs a row here.
    EXPECT_EQ(f.r.Count(), static_cast<int>(std::size(rows)));
}

TEST(ModuleRegistry, LegacyAndBiLookups) {
    full_registry f;
    // The old numbers skip 10, so BI10 finds nothing. BI-1 must not match one of the types that
    // have no number, and both the prefix and the ids are case-sensitive.
    struct row {
        const char* id;
        const char* found; // nullptr: none
    } rows[] = {
        {"BI3", "Container"}, {"BI0", "Oscillator"}, {"BI44", "Step Sequencer"}, {"BI10", nullptr},
        {"BI999", nullptr},   {"bi3", nullptr},      {"BI-1", nullptr},          {"", nullptr},
        {"Unknown", nullptr}, {"Delay", "Delay"},    {"delay", nullptr},
    };
    for (const auto& r : rows) {
        Module_Info* t = f.r.LookupModule(r.id);
        // EXPECT_STREQ accepts two null pointers as equal, so a failed lookup matches a nullptr
        // row. The string from GetUniqueId() is a temporary that lives until the end of this
        // statement, long enough for the comparison.
        EXPECT_STREQ(t ? t->GetUniqueId().c_str() : nullptr, r.found) << r.id;
    }
    EXPECT_STREQ(f.r.IdFromLegacyIndex(1), "Audio Out");
    // The gap in the numbering answers an empty string rather than a null or a neighbouring id.
    EXPECT_STREQ(f.r.IdFromLegacyIndex(10), "");
    EXPECT_STREQ(f.r.IdFromLegacyIndex(-1), ""); // -1 means "no number"
    EXPECT_EQ(f.r.CreateDocObject("no such type"), nullptr);
}

TEST(ModuleRegistry, RegistrationAnswers) {
    qv::scoped_capture cap;
    ModuleRegistry r; // legacy table only
    // Old numbers 1 to 44 without 10 make 43 types.
    EXPECT_EQ(r.Count(), 43);
    // An empty id is refused without a message, unlike the duplicate below.
    EXPECT_FALSE(r.RegisterModule(new Module_Info("", "", 0, 0, nullptr, nullptr, 0x100, "", -1)));
    EXPECT_EQ(cap.sink.count(), 0u);
    // Flags and old number differ from the registered Delay on purpose: the id alone decides what
    // is a duplicate, and the check of 17 below shows that nothing of this record was merged in.
    EXPECT_FALSE(r.RegisterModule(new Module_Info("Delay", "", 0, 0, nullptr, nullptr, 0x80, "", 99)));
    ASSERT_EQ(cap.sink.count(), 1u);
    EXPECT_STREQ(cap.sink.last_text(), "RegisterModule Error. Module found twice. Delay");
    EXPECT_EQ(r.LookupModule("Delay")->GetOldNumericId(), 17); // the first stays
    EXPECT_TRUE(r.RegisterModule(new Module_Info("New", "", 0, 0, nullptr, nullptr, 0x100, "", -1)));
    EXPECT_FALSE(r.RegisterModule(nullptr));
    // Of the four attempts only "New" was added, so 43 becomes 44.
    EXPECT_EQ(r.Count(), 44);
}

TEST(ModuleRegistry, NamesAndGroups) {
    full_registry f;
    EXPECT_STREQ(f.r.LookupModule("VST Input")->GetName(), "VST Input");
    EXPECT_STREQ(f.r.LookupModule("Container")->GetName(), "Container");
    EXPECT_STREQ(f.r.LookupModule("ADSR")->GetName(), "ADSR");
    EXPECT_STREQ(f.r.LookupModule("Oscillator")->GetGroupName(), "Waveform");
    EXPECT_STREQ(f.r.LookupModule("Container")->GetGroupName(), "");
    // These two records are never registered; the name and group getters work on a record alone.
    // 777 leads to no name, and the answer is an empty string instead of the id "Odd".
    Module_Info missing("Odd", "", 777, 0, nullptr, nullptr, 0, "", -1);
    EXPECT_STREQ(missing.GetName(), "");
    // With 0 in place of a group number, the group text given to the constructor is used as it is.
    Module_Info grouped("Ext", "sub", 0, 0, nullptr, nullptr, 0, "", -1);
    EXPECT_STREQ(grouped.GetGroupName(), "sub");
}

TEST(ModuleRegistry, StaticRecordPinsInTabledOrder) {
    full_registry f;
    // Expected values as read back from the registry. Volts In of VoltsToFloat shows the
    // audio-input rule: an audio input has 0x200, while the audio output Volts Out has 0.
    struct pin {
        const char* name;
        int direction, datatype;
        const char* default_text;
        int flags; // after the audio-input rule
    };
    struct row {
        const char* id;
        std::vector<pin> pins;
    } rows[] = {
        {"FloatToVolts",
         {{"Smoothing", DR_IN, DT_ENUM, "2", 0},
          {"Float In", DR_IN, DT_FLOAT, "", 0},
          {"Volts Out", DR_OUT, DT_AUDIO, "", 0}}},
        {"VoltsToFloat",
         {{"Volts In", DR_IN, DT_AUDIO, "", 0x200},
          {"Response", DR_IN, DT_ENUM, "4", 0},
          {"Update Rate", DR_IN, DT_ENUM, "10", 0},
          {"Float Out", DR_OUT, DT_FLOAT, "", 0}}},
        {"PatchMemListIn2",
         {{"Name", DR_IN, DT_TEXT, "", 0x400},
          {"Value", DR_IN, DT_ENUM, "", 0x8400},
          {"List Out", DR_OUT, DT_ENUM, "", 0}}},
        {"PatchMemFloatIn",
         {{"Name", DR_IN, DT_TEXT, "", 0x400},
          {"Value", DR_IN, DT_FLOAT, "", 0x8400},
          {"Animation Position", DR_IN, DT_FLOAT, "", 0x400},
          {"Min Value", DR_IN, DT_FLOAT, "", 0x400},
          {"Max Value", DR_IN, DT_FLOAT, "", 0x400},
          {"Value Out", DR_OUT, DT_FLOAT, "", 0}}},
        {"UiAnimationScaleDb",
         {{"Animation Position", DR_IN, DT_FLOAT, "", 0x400}, {"Db", DR_OUT, DT_FLOAT, "", 0x400}}},
        {"UiFloatScaler",
         {{"Value In", DR_IN, DT_FLOAT, "", 0x400},
          {"Multiply by", DR_IN, DT_FLOAT, "", 0x400},
          {"Add", DR_IN, DT_FLOAT, "", 0x400},
          {"Value Out", DR_OUT, DT_FLOAT, "", 0x400}}},
        {"PatchMemListIn_B",
         {{"Name", DR_IN, DT_TEXT, "", 0x400},
          {"Value", DR_IN, DT_ENUM, "", 0x10400},
          {"List Out", DR_OUT, DT_ENUM, "", 0x400}}},
        {"PatchMemFloatOut",
         {{"Name", DR_IN, DT_TEXT, "", 0x400},
          {"Value", DR_IN, DT_FLOAT, "", 0x30402},
          {"P", DR_OUT, DT_FLOAT, "", 0x10100},
          {"Value In", DR_IN, DT_FLOAT, "", 0},
          {"Animation Position", DR_IN, DT_FLOAT, "", 0x400},
          {"Min Value", DR_IN, DT_FLOAT, "", 0x400},
          {"Max Value", DR_IN, DT_FLOAT, "", 0x400}}},
        {"PatchMemFloatOutB",
         {{"Name", DR_IN, DT_TEXT, "", 0x400},
          {"Value Out", DR_OUT, DT_FLOAT, "", 0x400},
          {"P", DR_OUT, DT_FLOAT, "", 0x10100},
          {"Value In", DR_IN, DT_FLOAT, "", 0},
          {"V", DR_IN, DT_FLOAT, "", 0x30502}}},
    };
    for (const auto& r : rows) {
        const InterfaceObjectArray& pins = f.r.LookupModule(r.id)->GetPinList();
        // The sizes must agree before the loop, which indexes the expected pins by the position in
        // the real list.
        ASSERT_EQ(pins.size(), r.pins.size()) << r.id;
        for (size_t i = 0; i < pins.size(); ++i) {
            const pin& p = r.pins[i];
            EXPECT_STREQ(pins[i].GetName(), p.name) << r.id << " #" << i;
            EXPECT_EQ(pins[i].GetDirection(), p.direction) << r.id << " " << p.name;
            EXPECT_EQ(pins[i].GetDatatype(), p.datatype) << r.id << " " << p.name;
            EXPECT_STREQ(pins[i].GetDefault(), p.default_text) << r.id << " " << p.name;
            EXPECT_EQ(pins[i].GetFlags(), p.flags) << r.id << " " << p.name;
            // Pins from static records describe a type and belong to no object, so there is no
            // variable behind them.
            EXPECT_EQ(pins[i].GetVariable(), nullptr);
        }
    }
    // The defaults name the entries they should.
    const InterfaceObjectArray& ftv = f.r.LookupModule("FloatToVolts")->GetPinList();
    // The default text of Smoothing is "2" in the table above; looking 2 up in the pin's own range
    // text must give the intended entry. A change to the range text that moves entries shows up
    // here.
    EXPECT_STREQ(enum_value_to_text(ftv[0].GetRangeText(), 2), "Smooth (30ms)");
    const InterfaceObjectArray& vtf = f.r.LookupModule("VoltsToFloat")->GetPinList();
    EXPECT_STREQ(enum_value_to_text(vtf[1].GetRangeText(), 4), "Volts DC (Fast)");
    EXPECT_STREQ(enum_value_to_text(vtf[2].GetRangeText(), 10), "10 Hz");
}

TEST(ModuleRegistry, LateBinding) {
    ModuleRegistry r;
    register_builtin_modules(r);
    Module_Info* osc = r.LookupModule("Oscillator");
    // Before a class is bound the type exists but can create nothing, and its pin list is empty
    // because only the class can list its pins.
    EXPECT_EQ(osc->CreateDspObject(), nullptr);
    EXPECT_TRUE(osc->GetPinList().empty());
    // Binding needs a registered id; it does not create a type for an unknown one.
    EXPECT_FALSE(r.BindDspFactory("No Such Type", &fake_dsp, &list_two_pins));
    // Binding also runs the listing function, which is where the two pins checked below come from.
    EXPECT_TRUE(r.BindDspFactory("Oscillator", &fake_dsp, &list_two_pins));
    EXPECT_FALSE(r.BindDspFactory("Oscillator", &fake_dsp, nullptr)); // the first binding stays
    EXPECT_EQ(osc->CreateDspObject(), fake_dsp());
    // Guards the indexing of pins 0 and 1 below.
    ASSERT_EQ(osc->GetPinList().size(), 2u);
    EXPECT_STREQ(osc->GetPinList()[1].GetName(), "Signal");
    // list_two_pins gave flags 0, so this flag was added because the pin is an audio input.
    EXPECT_EQ(osc->GetPinList()[1].GetFlags(), IO_AUDIO_INPUT);
    // The copy keeps nothing of the temporary object that listed it.
    EXPECT_EQ(osc->GetPinList()[0].GetVariable(), nullptr);
    EXPECT_EQ(osc->GetPinList()[1].GetBufferPointer(), nullptr);

    // A static-record type keeps its records' pins when its class is bound.
    EXPECT_TRUE(r.BindDspFactory("FloatToVolts", &fake_dsp, &list_two_pins));
    EXPECT_STREQ(r.LookupModule("FloatToVolts")->GetPinList()[0].GetName(), "Smoothing");

    // Document objects: the type's own factory, else the plain module's.
    doc_factory saved = Module_Info::PlainDocFactory();
    Module_Info::SetPlainDocFactory(nullptr);
    // Delay has no document factory of its own, so without a plain one there is nothing to create
    // it and the answer is null.
    EXPECT_EQ(r.CreateDocObject("Delay"), nullptr);
    Module_Info::SetPlainDocFactory(&fake_doc);
    EXPECT_EQ(r.CreateDocObject("Delay"), reinterpret_cast<CDocOb*>(&doc_marker));
    EXPECT_EQ(last_doc_type, r.LookupModule("Delay"));
    // Restored before the WaveShaper checks, so that their result comes from the type's own
    // factory and not from fake_doc standing in as the plain one.
    Module_Info::SetPlainDocFactory(saved);
    EXPECT_TRUE(r.BindDocFactory("WaveShaper", &fake_doc));
    // Refused even though the function is the same: a second binding is rejected whatever it
    // holds.
    EXPECT_FALSE(r.BindDocFactory("WaveShaper", &fake_doc));
    // WaveShaper has old number 47. Creation through the BI form must still hand the factory the
    // WaveShaper record, which the next line checks.
    EXPECT_EQ(r.CreateDocObject("BI47"), reinterpret_cast<CDocOb*>(&doc_marker));
    EXPECT_EQ(last_doc_type, r.LookupModule("WaveShaper"));
}

namespace {
// Only its address is used, as what fake_gui returns; it is never treated as a real visual object.
int visual_marker;
int marked_owned = 0;
CVisualOb* fake_gui(Module_Info2*) {
    return reinterpret_cast<CVisualOb*>(&visual_marker);
}
// Installed as the owned marker; the count shows how often the registry's type called it.
void mark_owned(CVisualOb*) {
    ++marked_owned;
}
// Has static storage, so the description may point at it for as long as a registry exists.
constexpr PinDescription gui_pins[] = {{u"Gui In", DR_IN, DT_FLOAT, u"", u"", 0}};
} // namespace

TEST(ModuleRegistry, GuiDescriptions) {
    ModuleRegistry r;
    GuiModuleDescription rec{0, "Gui Thing", 5, 6, &fake_gui, 0x2000, gui_pins, 1};
    EXPECT_TRUE(r.RegisterGuiDescription(rec));
    // The id was not registered before, so the description itself must have made the type, and
    // made it the kind with a GUI side. The cast gives null for a plain Module_Info, as for a
    // missing type.
    auto* t = dynamic_cast<Module_Info2*>(r.LookupModule("Gui Thing"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetNameStringId(), 5);
    EXPECT_TRUE(t->GetFlags() & MT_GUI_FACE);
    ASSERT_EQ(t->GetGuiPinList().size(), 1u);
    // Creating a GUI object must report it to this hook exactly once. The hook is static, so it is
    // cleared again after the check.
    Module_Info2::SetOwnedMarker(&mark_owned);
    EXPECT_EQ(t->CreateGuiObject(), reinterpret_cast<CVisualOb*>(&visual_marker));
    EXPECT_EQ(marked_owned, 1);
    Module_Info2::SetOwnedMarker(nullptr);
    // Delay is already in the legacy table as a plain type. The description must be refused rather
    // than replace that record.
    GuiModuleDescription on_plain{0, "Delay", -1, 0, &fake_gui, 0, nullptr, 0};
    EXPECT_FALSE(r.RegisterGuiDescription(on_plain)); // not a type with a GUI side
}

TEST(ModuleRegistry, FileKindsAndFolder) {
    ModuleRegistry r;
    r.InitFileTypes("ignored");
    CString folder = r.GetDefaultFolder();
    // Must hold before the last character is read: with an empty folder the index below would be
    // -1.
    ASSERT_FALSE(folder.IsEmpty());
    EXPECT_EQ(folder[folder.GetLength() - 1], '\\');
    // Extensions come in upper, lower and mixed case, since lookup must not depend on it. An
    // unknown extension and "*" both land on the "default" entry.
    struct row {
        const char* ext;
        const char* description;
    } rows[] = {{"WAV", "Wave Files"}, {"qv1", "Corvalune Files"},
                {"Mid", "MIDI Files"}, {"sf2", "SoundFont Files"},
                {"dll", "Plugin"},     {"FXB", "VST Bank"},
                {"fxp", "VST Inst"},   {"png", "Image Files"},
                {"xyz", "default"},    {"*", "default"}};
    for (const auto& c : rows) {
        const auto& k = r.FindFileType(c.ext);
        EXPECT_STREQ(k.description, c.description) << c.ext;
        EXPECT_EQ(k.default_folder, folder);
    }
    EXPECT_STREQ(r.GetFileKind(10).description, "Embeddable Files");
    // Index 11 still answers a record, recognisable by its empty extension.
    EXPECT_STREQ(r.GetFileKind(11).extension, "");
}

namespace {
// Counts constructions, including those of objects the registry then turns down, so it can differ
// from the growth of Count().
int external_made = 0;
// Stands in for a module from a library. The id is built from name and index, for example
// "two_modules:1", so the modules of one library stay distinct while a copy of that library yields
// the same ids with another path.
class fake_external : public Module_Info {
public:
    fake_external(const CString& path, const CString& name, int index, int32_t old_id)
        : Module_Info(name, "", 0, 0, nullptr, nullptr, 0x100, "", old_id), path_(path),
          id_(CString::Formatted("%s:%d", name.c_str(), index)) {
        ++external_made;
    }
    CString GetUniqueId() const override { return id_; }
    CString GetLibraryPath() const override { return path_; }

private:
    CString path_, id_;
};
// Called once for each module index in a library. The expectation inside reports a failure in
// whichever test is running the load.
Module_Info* make_fake_external(const CString& path, const CString& base, const CString&, int32_t flags,
                                int32_t old_id, int index) {
    EXPECT_EQ(flags, 0x100);
    return new fake_external(path, base, index, old_id);
}
} // namespace

TEST(ModuleRegistry, ModuleFilesAndExternalLibraries) {
    qv::scoped_capture cap;
    ModuleRegistry r;
    // The arguments are the subfolder, the file name and the full path. Songs and plugins are only
    // listed by name, so these files need not exist; an extension of no interest is dropped.
    r.LoadModuleFile("sub", "Song.QV1", "/x/sub/Song.QV1");
    r.LoadModuleFile("sub", "fx.dll", "/x/sub/fx.dll");
    r.LoadModuleFile("sub", "notes.txt", "/x/sub/notes.txt");
    ASSERT_EQ(r.GetFileList().size(), 2u);
    // List entries are relative to the module folder and joined with a backslash on every
    // platform.
    EXPECT_STREQ(r.GetFileList()[0], "sub\\Song.QV1");
    r.RemoveFilesByExtension("dll");
    ASSERT_EQ(r.GetFileList().size(), 1u);

    // A .qvm file is opened at once instead of being listed, so a missing one gives a message.
    r.LoadModuleFile("", "missing.qvm", "/no/such/missing.qvm");
    ASSERT_EQ(cap.sink.count(), 1u);
    // Find answers 0 when the text begins with the phrase and a negative number when it is absent;
    // hence == 0 for the start and >= 0 for anywhere.
    EXPECT_EQ(cap.sink.last_text().Find("Can't load QVM Module("), 0);
    EXPECT_GE(cap.sink.last_text().Find(qv::native_path("/no/such/missing.qvm")), 0);

    const CString built = CString(QV_BINARY_DIR) + "/tests/plugins/two_modules.qvm";
    // The process id keeps test programs running at the same time out of each other's folders.
    auto dir = std::filesystem::temp_directory_path() / ("qv_registry_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "deep");
    std::filesystem::copy_file(built.c_str(), dir / "two_modules.qvm");
    const CString lib = (dir / "two_modules.qvm").string().c_str();
    // Libraries load from the library folder only.
    r.SetLibraryFolder((dir.string() + "/").c_str());
    // The path points at the build folder, outside the library folder set above, so the load is
    // refused although the file is valid.
    r.LoadModuleFile("", "two_modules.qvm", built);
    ASSERT_EQ(cap.sink.count(), 2u);
    EXPECT_GE(cap.sink.last_text().Find("(not inside the module folder)"), 0);

    ModuleRegistry::SetExternalModuleFactory(&make_fake_external);
    // External modules get the type count at the time of loading as their old number: the first
    // gets before, the second before + 1.
    const int before = r.Count();
    r.LoadModuleFile("", "two_modules.qvm", lib);
    ASSERT_NE(r.LookupModule("two_modules:1"), nullptr);
    EXPECT_EQ(r.LookupModule("two_modules:0")->GetOldNumericId(), before);
    EXPECT_EQ(r.LookupModule("two_modules:1")->GetOldNumericId(), before + 1);
    EXPECT_EQ(r.Count(), before + 2);
    // The same file again: dropped silently. A copy elsewhere: reported.
    r.LoadModuleFile("", "two_modules.qvm", lib);
    EXPECT_EQ(cap.sink.count(), 2u);
    std::filesystem::copy_file(lib.c_str(), dir / "deep" / "two_modules.qvm");
    // A different base name gives different ids, and the upper-case extension tests matching in
    // the scan below. This registry never loads it.
    std::filesystem::copy_file(lib.c_str(), dir / "other.QVP");
    r.LoadModuleFile("deep", "two_modules.qvm", (dir / "deep" / "two_modules.qvm").string().c_str());
    // Each of the two modules in the copy is reported separately, so the count goes from 2 to 4.
    ASSERT_EQ(cap.sink.count(), 4u);
    EXPECT_EQ(cap.sink.last_text().Find("Module FOUND TWICE!, only one loaded\n"), 0);
    EXPECT_EQ(r.Count(), before + 2);
    // Three loads of a library with two modules: the objects are built first and only then found
    // to be duplicates.
    EXPECT_EQ(external_made, 6);

    // The folder scan reaches nested folders and hands on the listed kinds.
    ModuleRegistry scan;
    scan.SetLibraryFolder((dir.string() + "/").c_str());
    CString folder = CString(dir.string().c_str()) + "/";
    // The scan takes its folder with backslashes, whatever the platform uses.
    folder.Replace('/', '\\');
    // An empty file is enough, because the scan records a song by name and does not read it.
    std::FILE* empty = std::fopen((dir / "deep" / "a.qv1").string().c_str(), "w");
    ASSERT_NE(empty, nullptr);
    std::fclose(empty);
    scan.ScanModuleFolder(folder, "qv1 qvp", "");
    // other.QVP matches "qvp" too, but libraries are loaded rather than listed, so only the song
    // remains here.
    ASSERT_EQ(scan.GetFileList().size(), 1u);
    EXPECT_STREQ(scan.GetFileList()[0], "deep\\a.qv1");
    // The id starts with the file name without its extension, so other.QVP yields "other:0".
    EXPECT_NE(scan.LookupModule("other:0"), nullptr);
    EXPECT_EQ(scan.LookupModule("two_modules:0"), nullptr); // qvm is not in the list
    // Static like the other hooks; left in place it would be used by the libraries of later tests.
    ModuleRegistry::SetExternalModuleFactory(nullptr);
    std::filesystem::remove_all(dir);
}

// A library claiming a million modules is refused after the bound's worth
// of questions, before any type is made, with one message naming it and
// the bound.
TEST(ModuleRegistry, ALibraryDeclaringMoreModulesThanTheBoundRegistersNone) {
    qv::scoped_capture cap;
    const auto dir = std::filesystem::temp_directory_path() / ("qv_registry_many_" + std::to_string(::getpid()));
    // Clears a folder left by an earlier run with the same process id; copy_file fails when the
    // target exists.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string lib = (dir / "million.qvm").string();
    std::filesystem::copy_file(std::string(QV_BINARY_DIR) + "/tests/plugins/million.qvm", lib);
    // Held here, so its count survives the registry's close.
    CString error;
    void* held = qv::native_library::open(lib.c_str(), &error);
    ASSERT_NE(held, nullptr) << error;
    // The test library counts the questions put to it and answers the count through this function.
    auto asked = reinterpret_cast<int32_t (*)()>(qv::native_library::symbol(held, "qvm_test_asked"));
    ASSERT_NE(asked, nullptr);
    ModuleRegistry r;
    r.SetLibraryFolder((dir.string() + "/").c_str());
    ModuleRegistry::SetExternalModuleFactory(&make_fake_external);
    // external_made runs on across tests, so the comparison needs the value from just before the
    // load.
    const int made_before = external_made, types_before = r.Count();
    r.LoadModuleFile("", "million.qvm", lib.c_str());
    // Reset before the checks, because a failing ASSERT leaves the function and would skip it.
    ModuleRegistry::SetExternalModuleFactory(nullptr);
    EXPECT_EQ(external_made, made_before);
    EXPECT_EQ(r.Count(), types_before);
    // One question beyond the bound is allowed: only that answer shows there are too many modules.
    EXPECT_LE(asked(), ModuleRegistry::max_library_modules + 1);
    ASSERT_EQ(cap.sink.count(), 1u);
    // The message is compared with a literal 1000, so a change to max_library_modules needs a
    // change here as well.
    EXPECT_EQ(cap.sink.last_text(), CString::Formatted("Can't load QVM Module(it declares more than 1000 modules). (%s).",
                                                       lib.c_str()));
    // Closed before the folder is removed, as Windows does not delete a library file that is still
    // loaded.
    qv::native_library::close(held);
    std::filesystem::remove_all(dir);
}

// Windows builds load only libraries that answer the interface's version
// (qvm_abi_version); the older test library answers none.
TEST(ModuleRegistry, ALibraryWithoutTheInterfaceVersionLoadsOnlyWhereNoneIsAsked) {
    qv::scoped_capture cap;
    const auto dir = std::filesystem::temp_directory_path() / ("qv_registry_version_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(std::string(QV_BINARY_DIR) + "/tests/plugins/older_module.qvm", dir / "older_module.qvm");
    ModuleRegistry r;
    r.SetLibraryFolder((dir.string() + "/").c_str());
    ModuleRegistry::SetExternalModuleFactory(&make_fake_external);
    const int made_before = external_made;
    r.LoadModuleFile("", "older_module.qvm", (dir / "older_module.qvm").string().c_str());
    ModuleRegistry::SetExternalModuleFactory(nullptr);
    // Both outcomes are checked against the setting of this build: either no object and one
    // message naming the absent function, or one module created in silence.
    if (QVM_ABI_VERSION_REQUIRED) {
        EXPECT_EQ(external_made, made_before);
        ASSERT_EQ(cap.sink.count(), 1u);
        EXPECT_GE(cap.sink.last_text().Find("(no qvm_abi_version)"), 0) << cap.sink.last_text();
    } else {
        EXPECT_EQ(external_made, made_before + 1);
        EXPECT_EQ(cap.sink.count(), 0u) << cap.sink.last_text();
    }
    std::filesystem::remove_all(dir);
}

namespace {
int binder_runs = 0;
// VST Input is in the built-in catalogue and not in the legacy table, so finding it proves that
// the catalogue was registered before the binder ran.
void counting_binder(ModuleRegistry& r) {
    ++binder_runs;
    EXPECT_NE(r.LookupModule("VST Input"), nullptr); // runs after the catalogue
}
} // namespace

TEST(ModuleRegistry, ProcessRegistryRunsTheBinderOnce) {
    // The one registry shared by the whole process. Asking for it first matters: it must exist for
    // the binder below to run at once.
    ModuleRegistry& r = ModuleRegistry::Instance();
    EXPECT_EQ(&r, &ModuleRegistry::Instance());
    EXPECT_NE(r.LookupModule("VST Output"), nullptr);
    ModuleRegistry::binder previous = ModuleRegistry::InstallBinder(&counting_binder);
    EXPECT_EQ(binder_runs, 1); // at once: the registry exists
    // Installing the binder that is already in place must not run it again, or its bindings would
    // be attempted twice.
    ModuleRegistry::InstallBinder(&counting_binder);
    EXPECT_EQ(binder_runs, 1);
    // The process registry outlives this test, so the binder found at the start goes back.
    ModuleRegistry::InstallBinder(previous);
}
