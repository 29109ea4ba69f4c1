/*
 * Checks how a parameter turns its stored text into the 0..1 value a host sees and back, which
 * display text and default control its data type leads to, and how its value arrays work. The
 * tests build a fake_parameter from a data type, a text value and sometimes an enum list, call one
 * operation and compare the text, number or layout that comes back. They share no objects, but the
 * generator seeded by qv::srand15 and the installed widget factory outlive a single call, so the
 * code reseeds before comparing draws and puts the earlier factory back.
 */
#include "document/generic_parameter.h"
#include "document/widget_factory.h"
#include "framework/random.h"

#include "tests/document/fake_parameter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

TEST(DocParameter, NormalisedValueByType) {
    struct row {
        int dt;
        const char* value;
        const char* list;
        // For an enum this is the position in the list divided by the last position: value 5 is
        // entry 1 of 0..2, so 1 / 2 = 0.5. For a double it is the value over a range of 10, held
        // to 0..1, so 25 gives 1.
        float normalised;
    } rows[] = {
        {DT_ENUM, "0", "Off,On", 0.0f},
        {DT_ENUM, "1", "Off,On", 1.0f},
        {DT_ENUM, "7", "a=3,b=5,c=7", 1.0f},
        {DT_ENUM, "5", "a=3,b=5,c=7", 0.5f},
        {DT_ENUM, "0", "Only", 0.0f}, // fewer than two entries
        {DT_DOUBLE, "5", "", 0.5f},
        {DT_DOUBLE, "25", "", 1.0f}, // a host sees 0..1 only
        {DT_DOUBLE, "-3", "", 0.0f},
        {DT_DOUBLE, "inf", "", 0.0f},
        {DT_DOUBLE, "nan", "", 0.0f},
        {DT_BOOL, "1", "", 1.0f},
        {DT_BOOL, "1.0", "", 0.0f}, // exactly "1" only
        {DT_TEXT, "5", "", 0.0f},
        {DT_FLOAT, "5", "", 0.0f},
    };
    for (const row& r : rows) {
        fake_parameter p(r.dt, r.value, r.list);
        EXPECT_FLOAT_EQ(p.GetValueNormalised(), r.normalised) << r.dt << " " << r.value;
    }
}

TEST(DocParameter, SetNormalisedByType) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row {
        int dt;
        const char* list;
        // For three entries, 0.5 gives floor(2.99999 x 0.5) = 1, the middle entry, whose value is
        // 5. Positions outside 0..1 end on the first or last entry.
        float x;
        const char* expect;
    } rows[] = {
        {DT_ENUM, "Off,On", 0.0f, "0"},
        {DT_ENUM, "Off,On", 0.5f, "0"}, // floor((2 - 0.00001) x 0.5) = 0
        {DT_ENUM, "Off,On", 1.0f, "1"},
        {DT_ENUM, "a=3,b=5,c=7", 0.5f, "5"},
        {DT_ENUM, "a=3,b=5,c=7", 1.5f, "7"}, // stays inside the list
        {DT_ENUM, "a=3,b=5,c=7", -1.0f, "3"},
        {DT_ENUM, "a=3,b=5,c=7", nan, "unchanged"}, // not a number: ignored
        {DT_ENUM, "range 10,20", 1.0f, "20"},
        {DT_BOOL, "", 0.5f, "0"},
        {DT_BOOL, "", 0.51f, "1"},
        {DT_BOOL, "", nan, "unchanged"},
        {DT_DOUBLE, "", 0.9f, "unchanged"},
    };
    for (const row& r : rows) {
        // The starting text is neither a number nor a list value, so a row that expects it back
        // proves that nothing was written.
        fake_parameter p(r.dt, "unchanged", r.list);
        p.SetValueNormalised(r.x);
        EXPECT_EQ(p.value, r.expect) << r.list << " " << r.x;
    }
    // An empty list has no entry to choose, so the old text has to survive.
    fake_parameter empty(DT_ENUM, "unchanged", "");
    empty.SetValueNormalised(0.5f);
    EXPECT_EQ(empty.value, "unchanged");
}

TEST(DocParameter, TextsByType) {
    fake_parameter e(DT_ENUM, "5", "a=3,b=5,c=7");
    EXPECT_EQ(e.TextForNormalised(1.0f), "c"); // index limited to 2
    // floor(2.99999 x 0.4) = 1, so the second name is shown.
    EXPECT_EQ(e.TextForNormalised(0.4f), "b");
    EXPECT_EQ(e.TextForNormalised(-2.0f), "a");
    EXPECT_EQ(e.GetDisplayText(), "b");
    // 4 lies between two listed values but matches neither; the text is then empty instead of the
    // nearest name.
    e.value = "4";
    EXPECT_EQ(e.GetDisplayText(), "");
    // The limits come from the values in the list, 3 and 7, not from the positions 0 and 2.
    EXPECT_EQ(e.GetEnumLowValue(), 3);
    EXPECT_EQ(e.GetEnumHighValue(), 7);

    // A range list has no names, so the number itself is the text, even though 200 lies above the
    // upper limit of 128.
    fake_parameter r(DT_ENUM, "200", "range 1,128");
    EXPECT_EQ(r.GetDisplayText(), "200");

    fake_parameter b(DT_BOOL, "1");
    EXPECT_EQ(b.GetDisplayText(), "true");
    EXPECT_EQ(b.TextForNormalised(0.5f), "false");
    EXPECT_EQ(b.TextForNormalised(0.6f), "true");

    fake_parameter d(DT_DOUBLE, "2.5");
    EXPECT_EQ(d.TextForNormalised(0.9f), "2.5"); // the current value, whatever x is
    EXPECT_EQ(d.GetDisplayText(), "2.5");
}

namespace {
struct recording_factory : widget_factory {
    int calls = 0;
    CVisualOb* create(const widget_layout&, generic_parameter&) override {
        ++calls;
        return reinterpret_cast<CVisualOb*>(this); // a token, never used as a widget
    }
};
} // namespace

TEST(DocParameter, DefaultControlKinds) {
    using K = widget_layout;
    fake_parameter midi(DT_MIDI, "");
    fake_parameter nine(9, "");
    EXPECT_FALSE(midi.DefaultControlLayout());
    EXPECT_FALSE(nine.DefaultControlLayout());

    // Here the word is "Range", elsewhere "range": both spellings must be recognised as a numeric
    // range, which gets an edit box with a spin button instead of a combobox.
    fake_parameter range(DT_ENUM, "3", "Range 0,16");
    auto g = range.DefaultControlLayout();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->kind, K::group);
    EXPECT_EQ(g->flags, 0x900u);
    ASSERT_EQ(g->children.size(), 2u);
    EXPECT_EQ(g->children[0].kind, K::edit);
    EXPECT_EQ(g->children[0].style, DT_ENUM);
    EXPECT_EQ(g->children[0].flags, 0x900u);
    EXPECT_EQ(g->children[0].id, 1);
    EXPECT_EQ(g->children[1].kind, K::spin_button);
    EXPECT_EQ(g->children[1].flags, 0x100u);
    EXPECT_EQ(g->children[1].column, 1);

    struct {
        const char* list;
        // The width follows the longest entry, held to 2..12: "a,b" still gets 2 and the long run
        // of b's is cut to 12. Characters are counted, not bytes, so "ééé" counts 3.
        int width;
    } combos[] = {{"abcd,abc,abcd", 4}, {"a,b", 2}, {"a,bbbbbbbbbbbbbbbb,c", 12}, {"éé,ééé,x", 3}};
    for (auto& c : combos) {
        fake_parameter p(DT_ENUM, "0", c.list);
        auto w = p.DefaultControlLayout();
        ASSERT_TRUE(w);
        EXPECT_EQ(w->kind, K::combobox);
        EXPECT_EQ(w->flags, 0x900u);
        EXPECT_EQ(w->width_chars, c.width) << c.list;
    }

    fake_parameter b(DT_BOOL, "0");
    auto bw = b.DefaultControlLayout();
    EXPECT_EQ(bw->kind, K::bmp_ctrl);
    EXPECT_EQ(bw->appearance, "button_sm");
    EXPECT_TRUE(bw->toggle);
    EXPECT_EQ(bw->flags, 0x100u);

    fake_parameter v(DT_VST_PARAM, "0");
    auto vw = v.DefaultControlLayout();
    EXPECT_EQ(vw->kind, K::group);
    ASSERT_EQ(vw->children.size(), 2u);
    EXPECT_EQ(vw->children[0].appearance, "knob_sm");
    EXPECT_EQ(vw->children[0].id, 1);
    EXPECT_EQ(vw->children[1].kind, K::param_msg_map);
    EXPECT_EQ(vw->children[1].map_kind, 31);
    EXPECT_EQ(vw->children[1].column, 1);

    fake_parameter d(DT_DOUBLE, "1");
    auto dw = d.DefaultControlLayout();
    EXPECT_EQ(dw->kind, K::edit);
    EXPECT_EQ(dw->style, DT_DOUBLE);
    EXPECT_EQ(dw->size_hint, 10);
    EXPECT_EQ(dw->flags, 0x900u);

    fake_parameter f(DT_TEXT, "a.wav");
    f.file_name = true;
    auto fw = f.DefaultControlLayout();
    EXPECT_EQ(fw->kind, K::group);
    ASSERT_EQ(fw->children.size(), 2u);
    EXPECT_EQ(fw->children[0].kind, K::edit);
    EXPECT_EQ(fw->children[0].id, 1);
    EXPECT_EQ(fw->children[1].kind, K::browse_button);
    EXPECT_EQ(fw->children[1].id, 2);

    // Not being editable wins over being a file name: the result is a plain label with the current
    // text, without a browse button.
    fake_parameter ro(DT_INT, "42");
    ro.editable = false;
    ro.file_name = true;
    auto lw = ro.DefaultControlLayout();
    EXPECT_EQ(lw->kind, K::text_label);
    EXPECT_EQ(lw->text, "42");
    EXPECT_EQ(lw->flags, 0x900u);

    // The widgets come from the installed factory; without one there are none.
    EXPECT_EQ(d.CreateDefaultControl(), nullptr);
    recording_factory rf;
    // The earlier factory is kept because rf is a local object; it has to be put back before rf
    // goes out of scope.
    widget_factory* before = set_widget_factory(&rf);
    EXPECT_NE(d.CreateDefaultControl(), nullptr);
    // A parameter without a layout never reaches the factory, so the call count below stays at 1.
    EXPECT_EQ(midi.CreateDefaultControl(), nullptr);
    EXPECT_EQ(rf.calls, 1);
    set_widget_factory(before);
}

TEST(DocParameter, ValueArrays) {
    fake_parameter d(DT_DOUBLE, "0");
    std::unique_ptr<gp_array> a(d.CreateValueArray(4));
    ASSERT_EQ(a->Size(), 4);
    qv::srand15(7);
    a->Randomise();
    // The same seed replays the draws, so the loop can work out what Randomise stored. This holds
    // only if Randomise takes one draw per element in index order.
    qv::srand15(7);
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(a->GetDouble(i), qv::rand15() * (1.0 / 32767) * 10);
        EXPECT_GE(a->GetDouble(i), 0.0);
        EXPECT_LE(a->GetDouble(i), 10.0);
    }

    // Cross-over takes a when the draw is above 0.5, then nudges by the second draw.
    a->SetDouble(0, 1.0);
    a->SetDouble(1, 2.0);
    qv::srand15(99);
    // The declarators are evaluated from left to right, so r is the first draw and s the second,
    // the order CrossOver has to use.
    double r = qv::rand15() / 32767.0, s = qv::rand15() / 32767.0;
    qv::srand15(99);
    a->CrossOver(2, 0, 1);
    // The nudge is at most 0.0025 either way: s = 1 adds 0.5 x 0.005.
    EXPECT_DOUBLE_EQ(a->GetDouble(2), (r > 0.5 ? 1.0 : 2.0) + (s - 0.5) * 0.005);
    a->ApplyValue(0);
    EXPECT_EQ(d.value, "1.000000");
    a->SetDouble(9, 3.0); // outside: ignored
    a->CrossOver(9, 0, 1);

    fake_parameter e(DT_ENUM, "0", "a,b");
    std::unique_ptr<gp_array> ea(e.CreateValueArray(2));
    ea->SetShort(0, 1);
    ea->SetShort(1, 1);
    // Both parents are element 0, so the result is 1 whatever is drawn.
    ea->CrossOver(1, 0, 0);
    EXPECT_EQ(ea->GetShort(1), 1);
    ea->ApplyValue(1);
    EXPECT_EQ(e.value, "1");
    ea->Randomise(); // only doubles are randomised
    EXPECT_EQ(ea->GetShort(0), 1);

    // A type without arrays still returns an object, of size 0, so callers can ask for its size
    // without a null check.
    fake_parameter m(DT_MIDI, "");
    std::unique_ptr<gp_array> none(m.CreateValueArray(3));
    EXPECT_EQ(none->Size(), 0);
}
