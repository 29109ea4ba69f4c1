// Pseudo-parameters of containers and modules, and the note names.

#include "document/CUG.h"
#include "document/note_names.h"
#include "document/parameter_cug_xtra.h"
#include "document/parameter_vst.h"
#include "engine/InterfaceObject.h"
#include "engine/it_enum_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A container held in plain fields. SetCurrentPatch logs each selection in selected, so a test can
// tell a write that went through the container from one that only changed a number.
struct owner : cug_xtra_owner {
    int current = 0, skin = 1;
    std::vector<int> selected;
    CString current_name = "Lead";
    std::vector<CString> skins{"Default", "Dark,Blue"};
    int GetCurrentPatch() override { return current; }
    void SetCurrentPatch(int p) override {
        selected.push_back(p);
        current = p;
    }
    CString GetPatchName(int p) override {
        // At the front of an enum list this name would read as a range header and turn the whole
        // list into two numbers.
        if (p == 0) return "range 1,2";
        // Unescaped, this would become two entries, the first with the explicit value 5.
        if (p == 1) return "a=5,b";
        return CString::Formatted("Patch %3d", p + 1);
    }
    CString GetCurrentPatchName() override { return current_name; }
    void SetCurrentPatchName(const CString& n) override { current_name = n; }
    int GetSkin() override { return skin; }
    void SetSkin(int s) override { skin = s; }
    std::vector<CString> GetSkinNames() override { return skins; }
};

} // namespace

TEST(ParamKinds, ContainerPseudoParameters) {
    owner o;
    // The second argument picks the kind: 0 skin, 1 program, 2 program name. 7 is none of these,
    // and its name and value both read "error" rather than failing.
    parameter_cug_xtra skin(&o, 0), program(&o, 1), name(&o, 2), bad(&o, 7);
    EXPECT_EQ(skin.GetName(), "Skin");
    EXPECT_EQ(program.GetName(), "Program");
    EXPECT_EQ(name.GetName(), "Program Name");
    EXPECT_EQ(bad.GetName(), "error");
    EXPECT_EQ(bad.GetValueText(), "error");
    EXPECT_EQ(skin.GetDatatype(), DT_ENUM);
    EXPECT_EQ(program.GetDatatype(), DT_TEXT);

    // Setting "Program" selects through the container.
    program.SetValueText("5");
    EXPECT_EQ(o.selected, std::vector<int>{5});
    EXPECT_EQ(program.GetValueText(), "5");
    name.SetValueText("Pad");
    EXPECT_EQ(o.current_name, "Pad");
    EXPECT_EQ(name.GetValueText(), "Pad");
    skin.SetValueText("0");
    EXPECT_EQ(skin.GetValueText(), "0");
    EXPECT_EQ(skin.GetEnumHighValue(), 1);
    // The high value is the index of the last entry: 127 for 128 programs, as it is 1 for the two
    // skins above.
    EXPECT_EQ(name.GetEnumHighValue(), 127);
}

TEST(ParamKinds, NamesInEnumListsCannotChangeTheValues) {
    owner o;
    parameter_cug_xtra name(&o, 2), skin(&o, 0);
    // 128 entries, entry i has value i, whatever the names hold.
    it_enum_list it(name.GetEnumList());
    int i = 0;
    // i is both the entry count and the value expected next, so a stray comma that adds an entry,
    // or an "=5" that moves the numbering, fails here.
    for (it.First(); !it.IsDone(); it.Next(), ++i) EXPECT_EQ(it.CurrentItem()->value, i);
    EXPECT_EQ(i, 128);
    // Entry 0 gets a capital R and an explicit "=0", which keep it from being read as a range.
    // Inside names a comma becomes a semicolon and an equals sign a colon.
    EXPECT_EQ(std::string(name.GetEnumList().c_str()).substr(0, 24), "Range 1;2=0,a:5;b,Patch ");
    EXPECT_EQ(skin.GetEnumList(), "Default,Dark;Blue");
}

TEST(ParamKinds, CallbackPseudoParameters) {
    float level = 0.25f;
    int mode = 1;
    // With no list argument the parameter is plain text; the type of the setter's argument decides
    // how that text is converted.
    parameter_cug_xtra2 f(
        nullptr, "Level",
        [&](float x) {
            level = x;
            return true;
        },
        [&] { return level; });
    EXPECT_EQ(f.GetDatatype(), DT_TEXT);
    EXPECT_EQ(f.GetValueText(), "0.25");
    int heard = 0;
    struct counter : Notifiable {
        int* n;
        // The comparison adds 1 for a value change and 0 for other codes, so unrelated notices
        // leave the count alone.
        void OnNotify(Notifier*, int code, intptr_t) override { *n += code == NOTIFY_VALUE_CHANGED; }
    } c;
    // n has no initial value, so it must point at the counter before the listener is added.
    c.n = &heard;
    f.AddListener(&c);
    f.SetValueText("1.5");
    EXPECT_EQ(level, 1.5f);
    EXPECT_EQ(heard, 1);
    // c is declared after f and is destroyed first, so it leaves the listener list while both are
    // alive.
    f.RemoveListener(&c);

    parameter_cug_xtra2 e(
        nullptr, "Mode",
        [&](int x) {
            mode = x;
            return true;
        },
        [&] { return mode; }, CString("A,B"));
    EXPECT_EQ(e.GetDatatype(), DT_ENUM);
    e.SetValueText("0");
    EXPECT_EQ(e.GetValueText(), "0");
    // Here the list comes from a function instead of a fixed string; the type is still DT_ENUM.
    parameter_cug_xtra2 listed(
        nullptr, "Sub", [](int) { return true; }, [] { return 0; },
        parameter_cug_xtra2::list_provider([] { return CString("x,y"); }));
    EXPECT_EQ(listed.GetEnumList(), "x,y");
    EXPECT_EQ(listed.GetDatatype(), DT_ENUM);

    CUG module;
    // The caller owns the parameter that is returned. Declared after the module, it is destroyed
    // before the module it writes to.
    std::unique_ptr<generic_parameter> title(make_title_parameter(&module));
    title->SetValueText("Osc");
    EXPECT_EQ(module.GetTitle(), "Osc");
    EXPECT_EQ(title->GetName(), "Title");
    EXPECT_EQ(title->GetDatatype(), DT_TEXT);
}

TEST(ParamKinds, NoteNames) {
    struct row {
        const char* text;
        int note;
    };
    // A note is octave * 12 plus its place in the octave: C#4 is 4 * 12 + 1 = 49 and G9 is 9 * 12
    // + 7 = 115. Results above 127 are kept to 127, while negative results and unreadable text
    // give -1.
    for (const row& r : {row{"C#4", 49}, row{"c#4", 49}, row{"H3", -1}, row{"G9", 115}, row{"G10", 127},
                         row{"C0", 0}, row{"C5", 60}, row{"C-1", -1}, row{"C-9", -1}, row{"B-1", -1},
                         row{"C99999999999", 127}, row{"C-99999999999", -1}, row{"", -1}})
        EXPECT_EQ(text_to_note(r.text), r.note) << r.text;
    EXPECT_EQ(note_to_text(0), "C0");
    EXPECT_EQ(note_to_text(60), "C5");
    EXPECT_EQ(note_to_text(49), "C#4");
    EXPECT_EQ(note_to_text(-1), "***");
}

namespace {
// A plugin with two parameters and three programs. updates counts the calls that follow a change
// of controller assignment.
struct hosted : hosted_plugin_parameters {
    float values[2] = {0.25f, 0.5f};
    int updates = 0, program = 0;
    CString name = "P0";
    bool CanBeAutomated(int index) override { return index == 0; }
    float GetParameter(int index) override { return values[index]; }
    void SetParameter(int index, float v) override { values[index] = v; }
    CString GetParameterName(int index) override { return index ? "Res" : "Cut"; }
    CString GetParameterDisplay(int) override { return "12 dB"; }
    CString GetParameterLabel(int) override { return "dB"; }
    void UpdateMidiAutomation() override { ++updates; }
    int GetCurrentProgram() override { return program; }
    void SetCurrentProgram(int p) override { program = p; }
    CString GetProgramName() override { return name; }
    void SetProgramName(const CString& n) override { name = n; }
    int GetProgramCount() override { return 3; }
    CString GetProgramNameAt(int p) override { return p == 1 ? "a,b" : CString::Formatted("N%d", p); }
};
} // namespace

TEST(ParamKinds, HostedPluginParameters) {
    hosted h;
    parameter_vst p(&h, 0);
    EXPECT_TRUE(p.CanBeAutomated());
    EXPECT_EQ(p.GetDatatype(), DT_VST_PARAM);
    EXPECT_EQ(p.GetValueText(), "0.250000");
    EXPECT_EQ(p.GetDisplayText(), "12 dB");
    EXPECT_EQ(p.GetHint(), "Cut");
    p.SetValueText("0.75");
    EXPECT_EQ(h.values[0], 0.75f);
    p.SetMidiControllerId(7);
    EXPECT_EQ(h.updates, 1);
    // 14-bit values: 8128 is half, the top of the range is kept to 1.
    for (auto [v14, want] : {std::pair<uint16_t, float>{8128, 0.5f}, {16383, 1.0f}, {0, 0.0f}}) {
        // The scale's full value is 16256, twice 8128, so 16383 would come to slightly more than 1
        // without the limit.
        p.SetMidiValue(v14);
        p.SendToPlugin();
        EXPECT_EQ(h.values[0], want) << v14;
    }
    EXPECT_TRUE(p.WasSent());
    // WasSent only looks at the mark, so it is still there for the first TakeSent, which clears
    // it.
    EXPECT_TRUE(p.TakeSent());
    EXPECT_FALSE(p.TakeSent()) << "taken once";

    parameter_vst_xtra prog(&h, 0), name(&h, 1);
    EXPECT_EQ(prog.GetName(), "Program");
    EXPECT_EQ(prog.GetDatatype(), DT_ENUM);
    prog.SetValueText("2");
    EXPECT_EQ(h.program, 2);
    EXPECT_EQ(prog.GetValueText(), "2");
    EXPECT_EQ(prog.GetEnumHighValue(), 2);
    // The program parameter offers no names although its high value is 2; the list comes from the
    // name parameter below.
    EXPECT_EQ(prog.GetEnumList(), "");
    name.SetValueText("Warm");
    EXPECT_EQ(name.GetValueText(), "Warm");
    EXPECT_EQ(name.GetEnumList(), "N0=0,a;b,N2");
}
