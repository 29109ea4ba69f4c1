/*
 * Checks how variables and the controls bound to them exchange values and metadata: binding, order
 * of notification, leaving in the middle of a walk, relays, type converters, callbacks to an owner
 * and lookup by name. Most tests bind logging controls that append to one shared journal, so
 * comparing a single vector proves both who was told and in what order. Binding writes to the
 * journal as well, which is why it is cleared before the step being measured.
 */
#include "document/HasParameters.h"
#include "document/control.h"
#include "document/control_converter.h"
#include "document/has_features.h"
#include "document/variable.h"

#include "tests/document/fake_parameter.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

// A control that logs what it hears into a shared journal.
template <class T, class Meta> struct logging_control : control_std<T, Meta> {
    // Prefix of the journal entries: a control tagged "a" logs "a:value", "a:meta" and "a:gone".
    std::string tag;
    // Not owned. It has to outlive the control, so the tests declare the journal first.
    std::vector<std::string>* journal;
    // Optional hook, run after the entry is logged, with which a test disconnects controls while a
    // notification walk is under way.
    std::function<void()> on_value;
    logging_control(std::string t, std::vector<std::string>* j) : tag(std::move(t)), journal(j) {}
    void OnValueChanged() override {
        journal->push_back(tag + ":value");
        if (on_value) on_value();
    }
    void OnMetadataChanged() override { journal->push_back(tag + ":meta"); }
    // Unlike the other two overrides this one calls the base, so that the base's own handling of a
    // dying variable still takes place.
    void OnFeatureGone() override {
        journal->push_back(tag + ":gone");
        control_std<T, Meta>::OnFeatureGone();
    }
};

using enum_var = variable<short, MetaData_enum>;
using float_var = variable<float, MetaData_float>;
using bool_var = variable<bool, MetaData_none>;
using text_control = logging_control<CString, MetaData_filename>;

} // namespace

// A refused Connect must leave no trace: the control keeps the placeholder as its feature, the
// variable counts no control and nothing is logged.
TEST(DocFeatures, ConnectChecksTheTypeAndAnnouncesMetadataThenValue) {
    std::vector<std::string> log;
    enum_var e;
    logging_control<float, MetaData_float> fc("f", &log);
    // A float control is offered a variable of short, so the types do not match.
    EXPECT_FALSE(fc.Connect(&e));
    EXPECT_FALSE(fc.IsConnected());
    using float_control = control_std<float, MetaData_float>;
    EXPECT_EQ(fc.GetFeature(), float_control::placeholder());
    EXPECT_EQ(e.ControlCount(), 0);
    EXPECT_TRUE(log.empty());

    float_var f(2.5f);
    EXPECT_TRUE(fc.Connect(&f));
    EXPECT_EQ(log, (std::vector<std::string>{"f:meta", "f:value"}));
    EXPECT_FLOAT_EQ(fc.GetValue(), 2.5f);

    // Binding elsewhere leaves the first variable.
    float_var g;
    EXPECT_TRUE(fc.Connect(&g));
    EXPECT_EQ(f.ControlCount(), 0);
    EXPECT_EQ(g.ControlCount(), 1);
}

TEST(DocFeatures, UnchangedValuesNotifyNobody) {
    std::vector<std::string> log;
    enum_var e(3);
    logging_control<short, MetaData_enum> ec("e", &log);
    ec.Connect(&e);
    log.clear();
    e.SetValue(3);
    EXPECT_TRUE(log.empty());
    e.SetValue(4);
    EXPECT_EQ(log.size(), 1u);

    float_var f(1.0f);
    logging_control<float, MetaData_float> fc("f", &log);
    fc.Connect(&f);
    log.clear();
    // Floats near 1 are about 1e-7 apart, so the cast rounds 1.0 + 1e-12 back to exactly 1.0f and
    // the variable sees no change.
    f.SetValue(static_cast<float>(1.0 + 1e-12)); // differs only beyond float precision
    const float nan = std::numeric_limits<float>::quiet_NaN();
    f.SetValue(nan);
    f.SetValue(nan); // a NaN equals itself here
    // The one entry is the step from 1.0f to NaN. A plain comparison with == would call the second
    // NaN a change and log it as well.
    EXPECT_EQ(log.size(), 1u);

    // Metadata: an equal enum list changes nothing; a file filter always signals.
    log.clear();
    e.SetEnumList("a,b");
    e.SetEnumList("a,b");
    // One metadata change logs two entries, meta and then value, so this pair comes from the first
    // SetEnumList alone.
    EXPECT_EQ(log, (std::vector<std::string>{"e:meta", "e:value"}));
    variable<CString, MetaData_filename> t;
    text_control tc("t", &log);
    tc.Connect(&t);
    log.clear();
    t.SetFileFilter("wav");
    t.SetFileFilter("wav");
    // Two calls with two entries each: the equal second filter is announced like the first.
    EXPECT_EQ(log.size(), 4u);
}

TEST(DocFeatures, BindingOrderAndPlaceholdersWhenAVariableDies) {
    std::vector<std::string> log;
    text_control a("a", &log), b("b", &log), c("c", &log);
    {
        // Lives only in this block, so its destructor runs while all three controls are still
        // bound.
        variable<CString, MetaData_filename> v;
        // The order of binding here is the order in which the controls are told, both of a new
        // value and of the variable's end.
        for (auto* x : {&a, &b, &c}) x->Connect(&v);
        log.clear();
        v.SetValue("x");
        EXPECT_EQ(log, (std::vector<std::string>{"a:value", "b:value", "c:value"}));
        // Cleared as the last step of the block, so that the log afterwards holds just what the
        // destructor caused.
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"a:gone", "b:gone", "c:gone"}));
    for (auto* x : {&a, &b, &c}) {
        EXPECT_FALSE(x->IsConnected());
        x->SetValue("ignored"); // the placeholder keeps nobody's value
        EXPECT_EQ(x->GetValue(), "");
    }
    // Unbound controls of this type use the placeholder as their feature, so a value kept in it
    // would show up in other controls. The silent write must therefore be dropped too.
    auto* ph = control_std<CString, MetaData_filename>::placeholder();
    ph->SetValueSilently("ignored too");
    EXPECT_EQ(ph->GetValue(), "");
    EXPECT_EQ(ph->ControlCount(), 0);
}

TEST(DocFeatures, ControlsMayDetachDuringAWalk) {
    std::vector<std::string> log;
    float_var v;
    logging_control<float, MetaData_float> a("a", &log), b("b", &log), c("c", &log), d("d", &log);
    for (auto* x : {&a, &b, &c, &d}) x->Connect(&v);
    // The control being told removes itself; the walk must still reach b, which comes next.
    a.on_value = [&] { a.Disconnect(); };
    // Here b removes a control that is still ahead in the walk, so c must not be told although it
    // was bound when the walk began.
    b.on_value = [&] { c.Disconnect(); };
    log.clear();
    v.SetValue(1.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"a:value", "b:value", "d:value"}));
    EXPECT_EQ(v.ControlCount(), 2);

    // A control that leaves while it hears the metadata is not told the value.
    MetaData_float bare;
    bare.SetRange(0, 2); // a bare metadata object signals nobody
    struct leaver : control_std<float, MetaData_float> {
        int values = 0;
        void OnMetadataChanged() override { Disconnect(); }
        void OnValueChanged() override { ++values; }
    } l;
    l.Connect(&v); // hears metadata: leaves at once
    EXPECT_EQ(l.values, 0);
    // Still b and d: l was bound and left again within Connect.
    EXPECT_EQ(v.ControlCount(), 2);
}

// The relay is a control of v and at the same time the variable that widget is bound to. A change
// of v travels through the relay to the widget, and an edit in the widget takes the same chain
// backwards.
TEST(DocFeatures, RelayPassesChangesBothWays) {
    std::vector<std::string> log;
    float_var v(1.0f);
    v.SetRange(0, 10);
    control_relay<float, MetaData_float> relay;
    logging_control<float, MetaData_float> widget("w", &log), direct("d", &log);
    // Bound before the relay, so its entries stand ahead of the widget's in the logs compared
    // below.
    direct.Connect(&v);
    ASSERT_TRUE(relay.Connect(&v));
    ASSERT_TRUE(widget.Connect(&relay));
    EXPECT_FLOAT_EQ(widget.GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(widget.GetMetaData()->GetMaximum(), 10.0f);
    log.clear();

    v.SetValue(2.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"d:value", "w:value"}));
    EXPECT_FLOAT_EQ(widget.GetValue(), 2.0f);
    log.clear();

    widget.SetValue(3.0f); // through the relay into the variable
    EXPECT_FLOAT_EQ(v.GetValue(), 3.0f);
    // The order shows that the widget hears of its own edit only after v has told direct, when the
    // change comes back through the relay.
    EXPECT_EQ(log, (std::vector<std::string>{"d:value", "w:value"}));

    // The write-back of a NaN finds it unchanged and ends.
    log.clear();
    widget.SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(v.GetValue()));
    // One entry for direct and one for widget. If a NaN counted as different from itself, each
    // write-back would be a new change and the round would not end.
    EXPECT_EQ(log.size(), 2u);

    log.clear();
    // A metadata change tells a control meta and then value. For direct that gives two entries.
    // The relay's meta step announces its own metadata, giving w:meta and w:value, and its value
    // step adds the last w:value.
    v.SetRange(0, 5);
    // The relay passes the metadata on, then hears the value itself.
    EXPECT_EQ(log, (std::vector<std::string>{"d:meta", "d:value", "w:meta", "w:value", "w:value"}));
}

TEST(DocFeatures, ConvertersShowAnotherType) {
    std::vector<std::string> log;
    bool_var b(true);
    // Converters are created with new because they delete themselves when their last control
    // leaves; one on the stack would be destroyed twice.
    auto* eb = new control_converter_enum_bool;
    eb->Connect(&b);
    logging_control<short, MetaData_enum> list("l", &log);
    ASSERT_TRUE(list.Connect(eb));
    // The bool true appears as 1, which is the place of "true" in the list "false,true" counted
    // from 0.
    EXPECT_EQ(list.GetValue(), 1);
    EXPECT_EQ(list.GetMetaData()->GetEnumList(), "false,true");
    list.SetValue(0);
    EXPECT_FALSE(b.GetValue());
    log.clear();
    // The list has just set b to false, so true is a real change and gets announced.
    b.SetValue(true);
    EXPECT_EQ(log, (std::vector<std::string>{"l:value"}));

    float_var f(0.05f);
    auto* tf = new control_converter_text_float;
    tf->Connect(&f);
    text_control label("t", &log);
    label.Connect(tf);
    // The number of decimals depends on the size of the value: 0.05 is shown with four, 250 with
    // none.
    EXPECT_EQ(label.GetValue(), "0.0500");
    f.SetValue(250.0f);
    EXPECT_EQ(label.GetValue(), "250");
    // Text that gives no finite float is stored as 0: "abc" holds no number, "inf" and "nan" are
    // not finite, and 1e300 is beyond the largest float, about 3.4e38.
    struct {
        const char* text;
        float value;
    } texts[] = {{"12.5", 12.5f}, {"abc", 0.0f},   {"inf", 0.0f},
                 {"nan", 0.0f},   {"1e300", 0.0f}, {"-2", -2.0f}};
    for (auto& t : texts) {
        label.SetValue(t.text);
        EXPECT_FLOAT_EQ(f.GetValue(), t.value) << t.text;
    }

    variable<int, MetaData_none> i(-7);
    auto* ti = new control_converter_text_int;
    ti->Connect(&i);
    text_control ilabel("i", &log);
    ilabel.Connect(ti);
    EXPECT_EQ(ilabel.GetValue(), "-7");
    // The leading digits are used and the rest is dropped.
    ilabel.SetValue("42x");
    EXPECT_EQ(i.GetValue(), 42);
    ti->SetValueSilently("5"); // converters have no silent write
    EXPECT_EQ(i.GetValue(), 42);

    // Each converter goes with its last control (ASan checks the rest).
    list.Disconnect();
    // The converter was the only control of b, so a count of 0 shows that it unbound itself when
    // it went.
    EXPECT_EQ(b.ControlCount(), 0);
    label.Disconnect();
    EXPECT_EQ(f.ControlCount(), 0);
    ilabel.Disconnect();
    EXPECT_EQ(i.ControlCount(), 0);
}

TEST(DocFeatures, ConverterDeletingItselfDuringANotification) {
    std::vector<std::string> log;
    bool_var b;
    logging_control<bool, MetaData_none> before("before", &log), after("after", &log);
    // One control is bound on each side of the converter, so their entries show that b's walk gets
    // past a converter that vanishes during it.
    before.Connect(&b);
    auto* eb = new control_converter_enum_bool;
    eb->Connect(&b);
    after.Connect(&b);
    logging_control<short, MetaData_enum> widget("w", &log), second("w2", &log);
    widget.Connect(eb);
    second.Connect(eb);
    // Both of the converter's controls leave while it tells them the value:
    // it deletes itself once its walk is over, and the outer walk goes on.
    widget.on_value = [&] { widget.Disconnect(); };
    second.on_value = [&] { second.Disconnect(); };
    log.clear();
    b.SetValue(true);
    EXPECT_EQ(log, (std::vector<std::string>{"before:value", "w:value", "w2:value", "after:value"}));
    // What remains is before and after; the converter no longer counts.
    EXPECT_EQ(b.ControlCount(), 2);

    // Removing a control that was never bound does not delete it.
    auto* lone = new control_converter_enum_bool;
    lone->Connect(&b);
    lone->RemoveControl(&widget);
    // The three are before, after and lone.
    EXPECT_EQ(b.ControlCount(), 3);
    // With the hook in place the widget would leave as soon as Connect announced the value, and
    // lone would be deleted before the explicit Disconnect.
    widget.on_value = nullptr;
    widget.Connect(lone);
    widget.Disconnect();
    EXPECT_EQ(b.ControlCount(), 2);
    EXPECT_FALSE(widget.IsConnected()); // a control that left forgets its variable
}

TEST(DocFeatures, AddinsTellTheirOwner) {
    // Records which callback was used. A control_addin reports to its owner through the two
    // control callbacks, a variable_addin through OnFeatureChanged.
    struct owner : has_features {
        std::vector<std::string> heard;
        void OnControlChanged(generic_control*) override { heard.push_back("control"); }
        void OnControlMetadataChanged(generic_control*) override { heard.push_back("control-meta"); }
        void OnFeatureChanged(generic_variable*) override { heard.push_back("feature"); }
    } o;
    std::vector<std::string> log;
    variable_addin<short, MetaData_enum> v(&o);
    logging_control<short, MetaData_enum> c("c", &log);
    c.Connect(&v);
    v.SetValue(2);
    EXPECT_EQ(log.back(), "c:value"); // the controls hear it before the owner
    EXPECT_EQ(o.heard, (std::vector<std::string>{"feature"}));

    o.heard.clear();
    control_addin<short, MetaData_enum> ca(&o);
    ca.Connect(&v);
    v.SetEnumList("x,y");
    // The first pair comes from Connect, the second from the new enum list. There is no "feature"
    // entry, although v has the same owner: its metadata change is not reported as a feature
    // change.
    EXPECT_EQ(o.heard, (std::vector<std::string>{"control-meta", "control", "control-meta", "control"}));

    fake_parameter plug(DT_BOOL, "0");
    variable_float_normalised_plug np(&plug);
    np.SetValue(6.0f); // 0.6 normalised sets the bool plug
    // The parameter receives text fit for its datatype, so 0.6 arrives as "1" and not as "0.6".
    EXPECT_EQ(plug.value, "1");
}

TEST(DocFeatures, FloatMetadata) {
    MetaData_float m;
    EXPECT_FLOAT_EQ(m.ToNormalised(0.25f), 0.25f); // starts at 0..1
    m.SetRange(2, 2);
    // With minimum and maximum equal the formula would divide by zero; the answer is 0 instead.
    EXPECT_FLOAT_EQ(m.ToNormalised(2.0f), 0.0f); // zero span
    m.SetRange(-10, 10);
    // (5 + 10) / 20 = 0.75.
    EXPECT_FLOAT_EQ(m.ToNormalised(5.0f), 0.75f);
    // (50 + 10) / 20 = 3, which is limited to 1.
    EXPECT_FLOAT_EQ(m.ToNormalised(50.0f), 1.0f);
    // A NaN fails every ordered comparison, so limiting to 0..1 does not by itself get rid of it;
    // the expected answer is 0.
    EXPECT_FLOAT_EQ(m.ToNormalised(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    // -10 + 0.25 * 20 = -5.
    EXPECT_FLOAT_EQ(m.FromNormalised(0.25f), -5.0f);

    MetaData_enum e;
    e.SetEnumList("a=1,b=5,c=9");
    // Halfway along three entries is the middle one, and the result is its value 5, not its index
    // 1. The last entry, 9, maps back to 1.0.
    EXPECT_EQ(e.FromNormalised(0.5f), 5);
    EXPECT_FLOAT_EQ(e.ToNormalised(9), 1.0f);
}

TEST(DocFeatures, EventsAndFeatureLookup) {
    struct counting_event : generic_event {
        int fired = 0;
        void Fire() override { ++fired; }
    };
    event_trigger_control t;
    {
        // Destroyed at the end of the block while t is still bound to it, which has to leave t
        // unbound.
        counting_event ev;
        float_var notevent;
        // Both ways of binding refuse a variable that is not an event, and neither leaves a
        // control counted on it.
        EXPECT_FALSE(t.ConnectToEvent(&notevent));
        EXPECT_FALSE(t.Connect(&notevent));
        EXPECT_EQ(notevent.ControlCount(), 0);
        EXPECT_TRUE(t.ConnectToEvent(&ev));
        t.Trigger();
        EXPECT_EQ(ev.fired, 1);
    }
    EXPECT_FALSE(t.IsConnected());
    t.Trigger(); // nothing bound: nothing happens

    struct owner : has_features {
        enum_var mode;
        control_std<float, MetaData_float> out;
        // Index 0 is a variable, index 1 a control; any other index returns false, which marks the
        // end of the features.
        bool GetFeature(int index, feature_description& d) override {
            if (index == 0)
                d.SetVariable("Mode", DT_ENUM, &mode, "a,b");
            else if (index == 1)
                d.SetControl("Out", DT_FLOAT, &out);
            else
                return false;
            return true;
        }
    } o;
    EXPECT_EQ(o.FindFeatureVariable("Mode"), &o.mode);
    // "Mode" exists but is a variable, and FindFeature returns only controls.
    EXPECT_EQ(o.FindFeature("Mode"), nullptr);
    EXPECT_EQ(o.FindFeature("Out"), &o.out);
    EXPECT_EQ(o.FindFeature("out"), nullptr); // case matters
    feature_iterator it(&o);
    int n = 0;
    for (it.First(); !it.IsDone(); it.Next()) ++n;
    EXPECT_EQ(n, 2);
    feature_description d;
    o.GetFeature(1, d);
    EXPECT_TRUE(d.has_control());
}

TEST(DocFeatures, FindParameterHonoursThePerProgramFlag) {
    struct owner : HasParameters {
        fake_parameter gain, gain_pp, pan_pp;
        // Raised and lowered by the iterator's constructor and destructor. A final 0 shows that
        // FindParameter deletes the iterators it asks for, even when it finds nothing.
        int live_iterators = 0;
        owner() {
            gain.name = "Gain";
            gain_pp.name = "Gain";
            gain_pp.per_program = true;
            pan_pp.name = "Pan";
            pan_pp.per_program = true;
        }
        struct it : GenericIterator<generic_parameter> {
            owner* o;
            int i = 0;
            explicit it(owner* ow) : o(ow) { ++o->live_iterators; }
            ~it() override { --o->live_iterators; }
            void First() override { i = 0; }
            void Next() override { ++i; }
            bool IsDone() override { return i >= 3; }
            generic_parameter* CurrentItem() override {
                // gain_pp stands before gain, so a search that ignored the flag would return the
                // wrong one for FindParameter("Gain", false).
                generic_parameter* all[] = {&o->gain_pp, &o->gain, &o->pan_pp};
                // Valid only while IsDone is false, as the index is not checked here.
                return all[i];
            }
        };
        // The caller takes ownership of the iterator.
        GenericIterator<generic_parameter>* CreateParameterIterator() override { return new it(this); }
    } o;
    EXPECT_EQ(o.FindParameter("Gain", false), &o.gain);
    EXPECT_EQ(o.FindParameter("Gain", true), &o.gain_pp);
    // The only "Pan" is per program, so asking for one that is not finds nothing.
    EXPECT_EQ(o.FindParameter("Pan", false), nullptr);
    EXPECT_EQ(o.FindParameter("gain", false), nullptr);
    EXPECT_EQ(o.live_iterators, 0);
}
