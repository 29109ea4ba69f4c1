// The host-visible parameter list: collection and order, host values on the
// UI thread and from other threads, and which changes are reported back to
// the host as automation.

#include "shell/document_parameter_source.h"
#include "shell/host_parameter_list.h"
#include "shell/host_patch_parameter.h"
#include "shell/param_info.h"
#include "shell/param_info_new.h"
#include "shell/vst_parameter.h"

#include "document/CPatchManager.h"
#include "document/CUG.h"
#include "document/PatchParameter.h"
#include "document/feature.h"
#include "document/generic_parameter.h"
#include "engine/Module_Info.h"
#include "engine/QvAudioMaster.h"
#include "engine/helpers.h"
#include "engine/my_stream.h"
#include "engine/ug_control.h"
#include "framework/vst2/AudioEffect.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// An effect whose host callback records the automation reports.
struct report_effect : AudioEffect {
    // One automation call as the host got it. The defaulted equality compares index and exact
    // float, so a test can check a whole vector of these at once: count, order and values
    // together.
    struct report {
        int index;
        float value;
        bool operator==(const report&) const = default;
    };
    std::vector<report> reports;
    // The callback is a static function without an object of its own, so the effect leaves its
    // address in cEffect.user. That happens only after the base constructor has run, which is why
    // the callback checks the pointer before it casts.
    report_effect() : AudioEffect(&host) { cEffect.user = this; }
    void processReplacing(float**, float**, VstInt32) override {}
    // Stores index and value of audioMasterAutomate calls in the order they come. A version query
    // is answered with 2400, and other opcodes get 0 and leave no trace in reports.
    static VstIntPtr host(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt) {
        if (opcode == audioMasterAutomate && e && e->user)
            static_cast<report_effect*>(e->user)->reports.push_back({index, opt});
        return opcode == audioMasterVersion ? 2400 : 0;
    }
};

// A parameter with a normalised value; a few answers set by the test.
struct value_parameter : generic_parameter {
    CString name, units = "dB";
    float value = 0.0f;
    bool automatable = true, output = false;
    // Counts calls of SetValueNormalised alone. Changes made through change() leave it as it is,
    // so a test can tell a host value from a panel change.
    int set_calls = 0;
    // Values the parameter can hold: a host value snaps to the nearest
    // multiple of step (0: any value).
    float step = 0.0f;

    explicit value_parameter(const char* n, float v = 0.0f) : name(n), value(v) {}
    bool CanBeAutomated() const override { return automatable; }
    bool IsHostOutput() const override { return output; }
    float GetValueNormalised() const override { return value; }
    // Rounds to the nearest multiple of step by adding one half and truncating: with step 0.5, a
    // value of 0.3 gives 0.3 / 0.5 + 0.5 = 1.1, cut to 1, so 0.5 is stored. Truncation goes
    // towards zero, so this rounds correctly for values from 0 up. The value is stored before
    // listeners are told, because they may read it back during the notification, and they are told
    // even if it did not move.
    void SetValueNormalised(float x) override {
        ++set_calls;
        value = step > 0 ? step * static_cast<float>(static_cast<int>(x / step + 0.5f)) : x;
        NotifyValueChanged();
    }
    // A change made elsewhere (the panel: datum 0; a refresh: datum 1).
    void change(float v, bool refresh = false) {
        // Goes around step and set_calls: the value is taken exactly as given, even outside 0..1,
        // which the range test depends on.
        value = v;
        refresh ? NotifyValueRefreshed() : NotifyValueChanged();
    }
    CString GetUnits() const override { return units; }
    bool IsPerProgram() const override { return false; }
    bool HasOwnName() const override { return true; }
    bool IsEditable() const override { return true; }
    CString GetValueText() const override { return CString(std::to_string(value).c_str()); }
    // The "at " prefix sets this text apart from GetValueText, so a test can see which of the two
    // an entry asked for.
    CString TextForNormalised(float x) const override { return CString(("at " + std::to_string(x)).c_str()); }
    void SetValueText(const CString&) override {}
    CString GetName() const override { return name; }
    void SetName(const CString& n) override { name = n; }
    int GetDatatype() const override { return DT_FLOAT; }
    CString GetEnumList() const override { return CString(); }
    CString GetHint() const override { return CString(); }
    CString GetFileFilter() const override { return CString(); }
    bool IsFileName() const override { return false; }
};

// A panel control's DSP object: records the controller values it gets.
class recording_control : public ug_control {
public:
    ug_base* create_instance() override { return new recording_control; }
    void restore_value(int32_t, bool) override {}
    // Appends without comparing to the previous value, so a value delivered twice shows up twice.
    bool set_controller_value(float v) override {
        values.push_back(v);
        return true;
    }
    std::vector<float> values;
};

// Factory in the form Module_Info takes. The test passes its address, so that CreateDspObject
// yields a recording_control it can look into.
ug_base* make_recording_control() {
    return new recording_control;
}

// A panel-control module: a module that is a parameter, with a DSP object.
struct control_module : CUG, value_parameter {
    explicit control_module(Module_Info* type, const char* n) : CUG(type), value_parameter(n) {}
    // The DSP object is deleted here, and the module is then told to forget it before the CUG
    // destructor runs, so that no pointer to the deleted object is left behind. The order matters:
    // after forgetting, GetDspObject could no longer be used to find what to delete.
    ~control_module() override {
        delete GetDspObject();
        ForgetDspObject();
    }
    // Name calls go to the value_parameter side, so the list sorts and shows this module under the
    // name given to the constructor.
    CString GetName() const override { return value_parameter::GetName(); }
    void SetName(const CString& n) override { value_parameter::SetName(n); }
};

struct value_variable : generic_variable {};

// A per-program parameter as the patch manager keeps it.
struct patch_parameter : host_patch_parameter {
    CString name;
    float value = 0.0f;
    // Independent answers that the double merely hands out; it does not act on them itself. What
    // they mean for reporting is decided by the entry that asks.
    bool is_private = false, quiet = false, reports = true, reports_while_host_sets = false;
    bool text = false; // no host value stands for it; it ignores them
    qv::msg_handle handle = 0x1234;
    int set_calls = 0;
    float snap = -1.0f; // >= 0: every value set becomes this one
    // Listeners attach to this variable, not to the parameter. It is held by pointer and goes with
    // the parameter, so an entry that outlives the parameter has to cope with losing both.
    std::unique_ptr<value_variable> variable = std::make_unique<value_variable>();

    explicit patch_parameter(const char* n, float v = 0.0f) : name(n), value(v) {}
    CString GetName() const override { return name; }
    CString GetValueText() const override { return CString(("v" + std::to_string(value)).c_str()); }
    float GetNormalised() const override { return value; }
    // The call is counted even when a text parameter ignores the value, so set_calls tells how
    // often a value arrived, not how often it was applied. Applied values go through change(), so
    // controls are notified in the middle of a host set, just as for a panel change.
    void SetNormalised(float v) override {
        ++set_calls;
        if (!text) change(snap >= 0 ? snap : v);
    }
    bool TakesNormalised() const override { return !text; }
    generic_variable* GetValueVariable() override { return variable.get(); }
    bool IsPrivate() const override { return is_private; }
    bool IsHostQuiet() const override { return quiet; }
    bool ReportsToHost() const override { return reports; }
    bool ReportsWhileHostSets() const override { return reports_while_host_sets; }
    qv::msg_handle GetHandle() const override { return handle; }
    // The value is stored before the controls are notified: the notification carries no value, so
    // a listener has to read it back from the parameter.
    void change(float v) {
        value = v;
        if (variable) variable->NotifyControls();
    }
};

// Hands out pointers to parameters that the test owns. The second vector, for parameters made on
// demand, is left unused, so the test's objects have to stay alive while the list uses them.
struct source : host_parameter_source {
    std::vector<host_patch_parameter*> patch;
    std::vector<generic_parameter*> others;
    void ListPatchParameters(std::vector<host_patch_parameter*>& out,
                             std::vector<std::unique_ptr<host_patch_parameter>>&) override {
        out = patch;
    }
    void ListContainerParameters(std::vector<generic_parameter*>& out) override { out = others; }
};

// Names by position, which is also the host index, so comparing the result checks order and count
// in one go.
std::vector<std::string> names(const host_parameter_list& l) {
    std::vector<std::string> r;
    for (int i = 0; i < l.count(); ++i) r.emplace_back(l.name(i).c_str());
    return r;
}

} // namespace

TEST(ShellHostParameters, CollectionSortsDisplayOnlyLastThenByNameKeepingCollectionOrderForEqualNames) {
    patch_parameter cutoff("Cutoff"), attack("Attack"), hidden("Hidden");
    hidden.is_private = true;
    value_parameter meter("Level"), panel_attack("Attack"), upper("Zed"), lower("alpha"),
        accented("\xC3\x84rger");
    meter.output = true;
    source top;
    top.patch = {&cutoff, &attack, &hidden};
    // The meter is collected first among these but has to end at the last index. Of eight
    // parameters the private one drops out, which leaves seven entries, 0 to 6.
    top.others = {&meter, &panel_attack, &lower, &accented, &upper};
    report_effect fx;
    host_parameter_list list;
    list.collect(top, &fx);

    // Byte order: capitals before small letters, multibyte letters last.
    EXPECT_EQ(names(list), (std::vector<std::string>{"Attack", "Attack", "Cutoff", "Zed", "alpha",
                                                     "\xC3\x84rger", "Level"}));
    EXPECT_NE(dynamic_cast<param_info_new*>(list.at(0)), nullptr)
        << "the patch parameter was collected first";
    EXPECT_NE(dynamic_cast<param_info*>(list.at(1)), nullptr);
    EXPECT_FALSE(list.can_be_automated(6)) << "display-only";
    EXPECT_TRUE(list.can_be_automated(0));

    // Entry i reports under host index i.
    panel_attack.change(0.75f);
    // Sent as a refresh, which an ordinary parameter would not report; the meter does because it
    // is a host output. Index 6 shows that indices are given out after sorting, not while
    // collecting.
    meter.change(0.5f, true);
    EXPECT_EQ(fx.reports, (std::vector<report_effect::report>{{1, 0.75f}, {6, 0.5f}}));
}

TEST(ShellHostParameters, EntriesAnswerNamesTextsAndCachedValues) {
    patch_parameter p("Cutoff", 0.25f);
    value_parameter c("Gain", 0.5f);
    source top;
    top.patch = {&p};
    top.others = {&c};
    host_parameter_list list;
    // Without an effect there is nobody to report to, but names, texts and values must still be
    // answered.
    list.collect(top, nullptr);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.get(0), 0.25f);
    EXPECT_EQ(list.display(0), "v0.250000");
    EXPECT_EQ(list.label(0), "");
    EXPECT_EQ(list.get(1), 0.5f);
    EXPECT_EQ(list.display(1), "at 0.500000") << "the cached value as the parameter shows it";
    EXPECT_EQ(list.label(1), "dB");
    // With two entries, 2 is the first index past the end and -1 the last one before the start.
    // Reads give zero or an empty text, and set must return without touching an entry.
    for (int bad : {-1, 2, 1000}) {
        EXPECT_EQ(list.get(bad), 0.0f);
        EXPECT_EQ(list.name(bad), "");
        EXPECT_EQ(list.display(bad), "");
        EXPECT_EQ(list.label(bad), "");
        EXPECT_FALSE(list.can_be_automated(bad));
        list.set(bad, 0.5f);
    }
}

TEST(ShellHostParameters, ATextReadsItsOwnValueWhateverTheHostSets) {
    patch_parameter p("Shape");
    p.text = true;
    source top;
    top.patch = {&p};
    host_parameter_list list;
    list.collect(top, nullptr);
    list.set(0, 0.35f);
    EXPECT_EQ(list.get(0), 0.0f);
    // For a numeric parameter the host would now read back 0.6. A text has no such value, so the
    // entry keeps answering with the parameter's own 0.0.
    list.hold(0, 0.6f);
    EXPECT_EQ(list.get(0), 0.0f) << "a value held for the audio thread";
}

TEST(ShellHostParameters, UiThreadHostValuesReachThePatchAndAreNotEchoed) {
    patch_parameter p("A");
    value_parameter c("B");
    c.step = 0.5f;
    source top;
    top.patch = {&p};
    top.others = {&c};
    report_effect fx;
    host_parameter_list list;
    list.collect(top, &fx);

    // Both parameters notify their listeners while the value is being set. The entries must
    // recognise this as the host's own change, or the host would get its value back as automation.
    list.set(0, 0.3f);
    list.set(1, 0.3f);
    EXPECT_EQ(p.value, 0.3f);
    EXPECT_EQ(c.value, 0.5f);
    EXPECT_EQ(list.get(1), 0.5f) << "the parameter's own value is cached";
    EXPECT_TRUE(fx.reports.empty());

    // A value equal to the cached one goes nowhere.
    list.set(0, 0.3f);
    // The comparison is with the cached 0.5 that the parameter snapped to, not with the 0.3 the
    // host sent. So 0.5 is dropped here, and set_calls stays at 1.
    list.set(1, 0.5f);
    EXPECT_EQ(p.set_calls, 1);
    EXPECT_EQ(c.set_calls, 1);

    // A value the parameter could not take as it came is reported only by
    // a patch parameter that reports while the host sets.
    p.snap = 0.5f;
    list.set(0, 0.6f);
    EXPECT_TRUE(fx.reports.empty());
    p.reports_while_host_sets = true;
    // 0.7 differs from the cached 0.5, so it gets through to the parameter and lands on 0.5 again.
    // The report carries that 0.5, the value really held, and not the 0.7 the host sent.
    list.set(0, 0.7f);
    EXPECT_EQ(fx.reports, (std::vector<report_effect::report>{{0, 0.5f}}));
}

TEST(ShellHostParameters, WhichPanelChangesOfAParameterReachTheHost) {
    const struct {
        const char* what;
        bool output, automatable, refresh, same_value;
        bool reported;
    } cases[] = {
        {"panel change", false, true, false, false, true},
        {"refreshed from elsewhere", false, true, true, false, false},
        {"not automatable", false, false, false, false, false},
        {"unchanged value", false, true, false, true, false},
        {"meter refreshed from the DSP side", true, false, true, false, true},
        {"meter change", true, true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        value_parameter v("V", 0.2f);
        v.output = c.output;
        v.automatable = c.automatable;
        report_effect fx;
        param_info e(&v);
        e.attach(&fx, 3);
        // The same_value case still sends a notification, with the value left at 0.2. The entry
        // must therefore compare with its cache to stay silent; counting notifications would not
        // do.
        v.change(c.same_value ? 0.2f : 0.9f, c.refresh);
        EXPECT_EQ(fx.reports.size(), c.reported ? 1u : 0u);
        EXPECT_EQ(e.get_value(), c.same_value ? 0.2f : 0.9f) << "the cache follows either way";
        if (c.reported) {
            EXPECT_EQ(fx.reports[0], (report_effect::report{3, 0.9f}));
        }
    }
}

// A choice whose value is missing from its list has a position of -1 /
// (entries - 1); a host is told 0 instead, as of any value outside 0..1.
TEST(ShellHostParameters, ReportedValuesStayWithinZeroToOne) {
    struct choice_parameter : value_parameter {
        choice_parameter() : value_parameter("Choice") {}
        int GetDatatype() const override { return DT_ENUM; }
        CString GetEnumList() const override { return "a,b,c"; }
        CString GetValueText() const override { return text; }
        // Goes back to the generic computation from list and text, past the stored float of
        // value_parameter. With three entries a missing value gives -1 / (3 - 1) = -0.5, which
        // must reach the host as 0.
        float GetValueNormalised() const override { return generic_parameter::GetValueNormalised(); }
        CString text = "1";
    } choice;
    report_effect fx;
    param_info e(&choice);
    e.attach(&fx, 0);
    choice.text = "7";
    choice.NotifyValueChanged();

    value_parameter v("V", 0.5f);
    param_info f(&v);
    f.attach(&fx, 1);
    // 1.5 is reported as 1, and both -2 and NaN as 0. The last two make separate reports although
    // the host sees the same number, so equal results after limiting do not suppress a report. NaN
    // needs care of its own, since comparisons with it are false and a plain range check can let
    // it through.
    v.change(1.5f);
    v.change(-2.0f);
    v.change(std::nanf(""));
    EXPECT_EQ(fx.reports, (std::vector<report_effect::report>{{0, 0.0f}, {1, 1.0f}, {1, 0.0f}, {1, 0.0f}}));
}

TEST(ShellHostParameters, WhichChangesOfAPatchParameterReachTheHost) {
    const struct {
        const char* what;
        bool quiet, is_private, reports, while_host_sets;
        bool reported;
    } cases[] = {
        {"panel change", false, false, true, false, true},
        {"host-quiet (program change, automation answered)", true, false, true, true, false},
        {"private", false, true, true, true, false},
        {"does not report", false, false, false, false, false},
        {"does not report, but does while the host sets", false, false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        patch_parameter p("P", 0.1f);
        // The five rows fit one rule: quiet or private silences the parameter whatever else it
        // answers; otherwise either of the two reporting answers is enough. The last row is
        // reported although no host value is being set at that moment.
        p.quiet = c.quiet;
        p.is_private = c.is_private;
        p.reports = c.reports;
        p.reports_while_host_sets = c.while_host_sets;
        report_effect fx;
        param_info_new e(&p);
        e.attach(&fx, 2);
        EXPECT_EQ(e.get_value(), 0.1f);
        p.change(0.8f);
        // Checked for the silent rows too: the entry follows the parameter even when the host is
        // not told.
        EXPECT_EQ(e.get_value(), 0.8f);
        using reports = std::vector<report_effect::report>;
        const reports want = c.reported ? reports{{2, 0.8f}} : reports{};
        EXPECT_EQ(fx.reports, want);
    }
}

namespace {
// A receiver in the engine under a handle: records the "ppca" values.
struct ppca_target : dsp_msg_target {
    // Takes a message only if the id matches and all four bytes of the float can be read; a short
    // or foreign message leaves values unchanged.
    void on_message(int32_t id, my_input_stream& s) override {
        float v = 0;
        if (id == fourcc("ppca") && s.read(&v, 4) == 4) values.push_back(v);
    }
    std::vector<float> values;
};
} // namespace

TEST(ShellHostParameters, ForeignThreadValuesAreHeldAndAtTheBlockOnlyReachPanelControls) {
    Module_Info type("Test Control", "", 0, 0, nullptr, &make_recording_control, 0x100, "", -1);
    control_module knob(&type, "Knob");
    // The DSP object has to exist before the list is used, because it is where the held value is
    // expected to arrive.
    ASSERT_NE(knob.CreateDspObject(), nullptr);
    auto* dsp = dynamic_cast<recording_control*>(knob.GetDspObject());
    ASSERT_NE(dsp, nullptr);
    value_parameter plain("Plain", 0.1f);
    source top;
    top.others = {&knob, &plain};
    report_effect fx;
    host_parameter_list list;
    list.collect(top, &fx);
    ASSERT_EQ(names(list), (std::vector<std::string>{"Knob", "Plain"}));

    // hold is the call for threads other than the UI thread. It changes what get answers and
    // nothing else: neither the document nor the DSP object sees the value yet.
    list.hold(0, 0.7f);
    list.hold(1, 0.4f);
    EXPECT_EQ(list.get(0), 0.7f);
    EXPECT_EQ(list.get(1), 0.4f) << "the host reads back what it set";
    EXPECT_EQ(knob.set_calls + plain.set_calls, 0) << "the document is not touched off the UI thread";
    EXPECT_TRUE(dsp->values.empty()) << "nothing before the block";

    QvAudioMaster engine(nullptr);
    list.set_from_host(0, 0.7f, engine);
    // This parameter has no DSP object, so the block has nowhere to deliver the value. The
    // parameter stays at 0.1 while the entry goes on answering 0.4.
    list.set_from_host(1, 0.4f, engine);
    EXPECT_EQ(dsp->values, std::vector<float>{0.7f});
    EXPECT_EQ(plain.value, 0.1f);
    EXPECT_EQ(list.get(1), 0.4f);
    EXPECT_TRUE(fx.reports.empty());
}

TEST(ShellHostParameters, ForeignThreadPatchValuesReachTheTwinAsPpcaInTheBlock) {
    patch_parameter p("P");
    p.handle = 0x4321;
    source top;
    top.patch = {&p};
    host_parameter_list list;
    list.collect(top, nullptr);
    list.hold(0, 0.625f);
    EXPECT_EQ(p.set_calls, 0);
    EXPECT_EQ(list.get(0), 0.625f);

    QvAudioMaster engine(nullptr);
    // With no target under the handle the value is dropped, not queued: after the second call the
    // twin has received 0.625 once.
    list.set_from_host(0, 0.625f, engine); // no twin yet: nothing
    ppca_target twin;
    engine.RegisterMsgTarget(&twin, 0x4321);
    list.set_from_host(0, 0.625f, engine);
    EXPECT_EQ(twin.values, std::vector<float>{0.625f});
    EXPECT_EQ(p.set_calls, 0);
    // The twin was declared after the engine and so is destroyed first; it has to be taken out
    // while both still exist.
    engine.UnregisterMsgTarget(&twin);
}

TEST(ShellHostParameters, EntriesAndParametersMayGoInEitherOrder) {
    auto v = std::make_unique<value_parameter>("V");
    auto p = std::make_unique<patch_parameter>("P");
    {
        param_info e(v.get());
        param_info_new n(p.get());
        e.attach(nullptr, 0);
        n.attach(nullptr, 1);
        EXPECT_EQ(v->ListenerCount(), 1);
        EXPECT_EQ(p->variable->ControlCount(), 1);
    }
    EXPECT_EQ(v->ListenerCount(), 0) << "an entry stops listening when it goes";
    EXPECT_EQ(p->variable->ControlCount(), 0);

    param_info e(v.get());
    param_info_new n(p.get());
    e.attach(nullptr, 0);
    n.attach(nullptr, 1);
    // Now the parameters go first, with the entries still attached. The entries must notice this,
    // as the calls below would otherwise reach deleted objects.
    v.reset();
    p.reset();
    EXPECT_EQ(e.get_name(), "");
    EXPECT_EQ(n.get_name(), "");
    // With no parameter to pass the value to, the entry still keeps it, and the host reads back
    // 0.5.
    e.set_value(0.5f);
    n.set_value(0.5f);
    EXPECT_EQ(e.get_value(), 0.5f);
    QvAudioMaster engine(nullptr);
    e.set_value_from_host(0.25f, engine);
    n.set_value_from_host(0.25f, engine);
    EXPECT_EQ(n.get_value(), 0.25f);
}

TEST(ShellHostParameters, APatchManagersParametersAreSeenInKeyOrderWithoutPrivateOnes) {
    CPatchManager manager;
    const struct {
        int32_t key;
        const char* name;
        bool is_private;
    } made[] = {{7, "Same", false}, {3, "Same", false}, {5, "Hidden", true}, {9, "Attack", false}};
    // Kept in order of creation, not of key: params[0] has key 7 and params[1] has key 3. The
    // checks below rely on this.
    std::vector<PatchParameterFloat*> params;
    for (const auto& m : made) {
        auto* p = new PatchParameterFloat(0.25f);
        p->SetKey(m.key);
        p->SetName(m.name);
        p->SetPrivate(m.is_private);
        ASSERT_TRUE(manager.AddParameter(p));
        params.push_back(p);
    }
    value_parameter panel("Same");
    std::vector<generic_parameter*> panel_params{&panel};
    // Walks the vector by reference, so panel_params has to outlive the iterator. Past the end
    // CurrentItem gives null instead of reading outside the vector.
    struct list_iterator : GenericIterator<generic_parameter> {
        std::vector<generic_parameter*>& items;
        size_t i = 0;
        explicit list_iterator(std::vector<generic_parameter*>& v) : items(v) {}
        void First() override { i = 0; }
        void Next() override { ++i; }
        bool IsDone() override { return i >= items.size(); }
        generic_parameter* CurrentItem() override { return IsDone() ? nullptr : items[i]; }
    };
    document_parameter_source top(&manager, new list_iterator(panel_params));
    host_parameter_list list;
    list.collect(top, nullptr);

    ASSERT_EQ(names(list), (std::vector<std::string>{"Attack", "Same", "Same", "Same"}));
    // Key 3 before key 7, both before the panel's parameter of that name.
    list.set(1, 0.5f);
    // Index 0 is "Attack", so index 1 is the first "Same", with key 3. The parameter with key 7
    // must keep its 0.25, which shows that equal names are not mixed up.
    EXPECT_FLOAT_EQ(params[1]->GetNormalised(), 0.5f);
    EXPECT_FLOAT_EQ(params[0]->GetNormalised(), 0.25f);
    EXPECT_NE(dynamic_cast<param_info*>(list.at(3)), nullptr);
    EXPECT_EQ(list.display(1), params[1]->GetValueText());

    // "ppca" goes to the parameter's own handle.
    QvAudioMaster engine(nullptr);
    ppca_target twin;
    // The twin listens for key 7, which is index 2. The value for index 1 goes to another handle
    // where nobody listens, so only 0.125 may arrive.
    engine.RegisterMsgTarget(&twin, params[0]->get_handle());
    list.set_from_host(2, 0.125f, engine);
    list.set_from_host(1, 0.5f, engine);
    EXPECT_EQ(twin.values, std::vector<float>{0.125f});
    engine.UnregisterMsgTarget(&twin);
}
