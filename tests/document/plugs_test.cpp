// Document plugs: connection rules and their messages, how many wires a plug
// takes, spares, value take-over, pass-through pairing, the flag formulas of
// the plug kinds and feature binding.
#include "document/CLine2.h"
#include "document/CPlug2.h"
#include "document/CPlugFeature.h"
#include "document/CPlugIO2.h"
#include "document/CPlugNameable.h"
#include "document/CUG.h"
#include "document/control.h"
#include "document/variable.h"
#include "framework/message_box.h"

#include "tests/document/plugs_fixture.h"

#include <gtest/gtest.h>
#include <string>

using namespace plug_test;

namespace {

// Counts only the plugs of this pin that still wait for a wire; wired duplicates of the same pin
// add nothing.
int unused_spares(CUG* m, int p) {
    int n = 0;
    for (CPlug2* q : plugs_of_pin(m, p)) n += q->IsUnusedSpare() ? 1 : 0;
    return n;
}

} // namespace

// Four wires run from a to b, while c stays without wires. A refusal about the number of wires
// therefore comes from the a or b end. The table calls CanConnect only, so it makes no wire
// through ConnectTo.
TEST(DocPlugRules, CanConnectCasesAndTheirMessages) {
    test_container box;
    CUG* a = box.add("Plug Test");
    CUG* b = box.add("Plug Test");
    CUG* c = box.add("Plug Test");
    // Wires already there: a float input, an enum output driving "A,B", and
    // an audio input.
    ASSERT_TRUE(pin(a, FLOAT_OUT)->ConnectTo(pin(b, FLOAT_IN)));
    // This wire ties ENUM_OUT to the list "A,B". Later rows offer the same output to ENUM3_IN,
    // whose list is "A,B,C", and expect a refusal; ENUM2_IN on c has the same list and is
    // accepted.
    ASSERT_TRUE(pin(a, ENUM_OUT)->ConnectTo(pin(b, ENUM2_IN)));
    ASSERT_TRUE(pin(a, AUDIO_OUT)->ConnectTo(pin(b, AUDIO_IN)));
    ASSERT_TRUE(pin(a, MIDI_OUT)->ConnectTo(pin(b, MIDI_IN)));
    // The box's own plug is neither an input nor an output until it is paired, so the
    // same-direction rule has nothing to compare.
    CPlug2* pass_through = box.FindContainerIoPlug();
    ASSERT_NE(pass_through, nullptr);

    const std::string same_direction =
        "Can't connect. An output must go to an input (plugs on the left = Inputs, right = Outputs";
    // A false ok with an empty message stands for a silent refusal, as in the "itself" row and the
    // "none" row with its null target. For a second wire the text depends on the end that is
    // asked: the input speaks of one output, the source of one input.
    struct row {
        const char* what;
        CPlug2* from;
        CPlug2* to;
        bool ok;
        std::string message;
    } rows[] = {
        {"itself", pin(c, AUDIO_OUT), pin(c, AUDIO_OUT), false, ""},
        {"two inputs", pin(c, AUDIO_IN), pin(a, FLOAT_IN), false, same_direction},
        {"two outputs", pin(c, AUDIO_OUT), pin(a, AUDIO_OUT), false, same_direction},
        {"enum to float", pin(c, ENUM_OUT), pin(c, FLOAT_IN), false,
         "Can't connect different plug types (eg you can't connect a voltage p_to a filename)"},
        {"signal to feature", pin(c, FLOAT_OUT), pin(c, FEATURE_IN), false,
         "Can't connect different plug types"},
        {"pass-through skips the type tests", pass_through, pin(c, ENUM2_IN), true, ""},
        {"second wire, asked on the input", pin(b, FLOAT_IN), pin(c, FLOAT_OUT), false,
         "This type of plug accepts only one output"},
        {"second wire, asked on the source", pin(c, FLOAT_OUT), pin(b, FLOAT_IN), false,
         "This type of plug accepts only one input"},
        {"second audio wire", pin(c, AUDIO_OUT), pin(b, AUDIO_IN), true, ""},
        {"second MIDI wire", pin(c, MIDI_OUT), pin(b, MIDI_IN), true, ""},
        {"input joins a driven enum output", pin(c, ENUM3_IN), pin(a, ENUM_OUT), false,
         "These plug's lists are not compatible"},
        {"driven enum output joins an input", pin(a, ENUM_OUT), pin(c, ENUM3_IN), false,
         "These plug's lists are not compatible"},
        {"input accepting other lists", pin(c, ENUM3_LOOSE), pin(a, ENUM_OUT), true, ""},
        {"output to an input accepting other lists", pin(a, ENUM_OUT), pin(c, ENUM3_LOOSE), true, ""},
        {"same list", pin(a, ENUM_OUT), pin(c, ENUM2_IN), true, ""},
        {"already connected", pin(a, AUDIO_OUT), pin(b, AUDIO_IN), false,
         "These two plugs are already connected"},
        {"already connected, other way", pin(b, AUDIO_IN), pin(a, AUDIO_OUT), false,
         "These two plugs are already connected"},
        {"none", pin(c, AUDIO_OUT), nullptr, false, ""},
    };
    for (const row& r : rows) {
        // The text starts as "stale" so that a call which leaves it untouched fails. Even an
        // accepted connection has to clear it.
        CString message = "stale";
        EXPECT_EQ(r.from->CanConnect(r.to, message), r.ok) << r.what;
        EXPECT_EQ(std::string(message.c_str()), r.message) << r.what;
    }
}

// Refusals come first, with the engine stopped, and must leave no wire and no modified mark. Only
// then is the engine set running, so the stop and restart counts belong to the one wire that
// succeeds.
TEST(DocPlugRules, ConnectToShowsTheRefusalAndStopsARunningEngineAroundTheWire) {
    test_doc doc;
    test_container box(type("Plug Test Box"), &doc);
    CUG* a = box.add("Plug Test");
    CUG* b = box.add("Plug Test");
    // Message boxes are captured from here on, which lets the test count them: none after the plug
    // wired to itself, one after the two inputs.
    qv::scoped_capture boxes;

    EXPECT_EQ(pin(a, AUDIO_OUT)->ConnectTo(pin(a, AUDIO_OUT)), nullptr);
    EXPECT_EQ(boxes.sink.count(), 0u) << "a plug wired to itself is refused silently";
    EXPECT_EQ(pin(a, AUDIO_IN)->ConnectTo(pin(b, AUDIO_IN)), nullptr);
    ASSERT_EQ(boxes.sink.count(), 1u);
    EXPECT_STREQ(boxes.sink.last_text().c_str(),
                 "Can't connect. An output must go to an input (plugs on the left = Inputs, right = Outputs");
    EXPECT_EQ(box.wire_count(), 0);
    EXPECT_EQ(doc.modified, 0);

    doc.app.running = true;
    CLine2* w = pin(b, AUDIO_IN)->ConnectTo(pin(a, AUDIO_OUT));
    ASSERT_NE(w, nullptr);
    // Drawn from the input, the wire still runs from the output.
    EXPECT_EQ(w->GetSource(), pin(a, AUDIO_OUT));
    EXPECT_EQ(w->GetDestination(), pin(b, AUDIO_IN));
    // StopEngine clears the running flag and RestartEngine sets it. One of each means that the
    // whole change happened inside a single pause.
    EXPECT_EQ(doc.app.stops, 1);
    EXPECT_EQ(doc.app.restarts, 1);
    // Only a change from zero is required; how many times the document is marked for one wire is
    // left open.
    EXPECT_GT(doc.modified, 0);
    EXPECT_EQ(box.wire_count(), 1);
}

// Each row asks both ends before and after one wire. A float output may go on to feed other inputs
// while its input is full; a feature pair is the reverse, with a full output and an input that
// takes more. No pin appears in two rows, so no row inherits a wire from an earlier one.
TEST(DocPlugRules, AcceptsAnotherLineMatrix) {
    test_container box;
    CUG* a = box.add("Plug Test");
    CUG* b = box.add("Plug Test");
    struct row {
        const char* what;
        int out_pin, in_pin;
        bool output_accepts, input_accepts;
    } rows[] = {
        {"audio", AUDIO_OUT, AUDIO_IN, true, true},        {"MIDI", MIDI_OUT, MIDI_IN, true, true},
        {"float value", FLOAT_OUT, FLOAT_IN, true, false}, {"enum value", ENUM_OUT, ENUM2_IN, true, false},
        {"feature", FEATURE_OUT, FEATURE_IN, false, true},
    };
    for (const row& r : rows) {
        CPlug2* out = pin(a, r.out_pin);
        CPlug2* in = pin(b, r.in_pin);
        EXPECT_TRUE(out->AcceptsAnotherLine()) << r.what << ": no wire yet";
        EXPECT_TRUE(in->AcceptsAnotherLine()) << r.what << ": no wire yet";
        ASSERT_TRUE(out->ConnectTo(in)) << r.what;
        EXPECT_EQ(out->AcceptsAnotherLine(), r.output_accepts) << r.what;
        EXPECT_EQ(in->AcceptsAnotherLine(), r.input_accepts) << r.what;
    }
}

// The plugs on the spare pin go from 1 to 2 with the first wire, stay at 2 when that plug gets a
// second wire, and reach 3 when the spare is wired. They fall back to 2 once the first plug has
// lost both its wires.
TEST(DocPlugSpares, FirstWireAddsExactlyOneSpareAndALostWireTakesItsPlugAway) {
    test_container box;
    CUG* a = box.add("Plug Test");
    CUG* c = box.add("Plug Test");
    CUG* b = box.add("Plug Test");
    listener parent;
    box.AddListener(&parent);

    CPlug2* first = pin(b, SPARE_IN);
    CLine2* w1 = pin(a, AUDIO_OUT)->ConnectTo(first);
    ASSERT_TRUE(w1);
    // The count has to be exact, since the checks below tell the two plugs apart by position: 0 is
    // the wired plug, 1 the new spare.
    ASSERT_EQ(plugs_of_pin(b, SPARE_IN).size(), 2u);
    EXPECT_EQ(pin(b, SPARE_IN, 0), first) << "the new spare goes after the plugs of its pin";
    EXPECT_EQ(first->GetName(), "Audio Out") << "a renaming plug takes its partner's name";
    EXPECT_EQ(pin(b, SPARE_IN, 1)->GetName(), "Spare");
    EXPECT_EQ(unused_spares(b, SPARE_IN), 1);
    EXPECT_GE(parent.count(NOTIFY_PLUGS_CHANGED), 1);
    // A second wire on the same plug makes no spare.
    CLine2* w2 = pin(c, AUDIO_OUT)->ConnectTo(first);
    ASSERT_TRUE(w2);
    EXPECT_EQ(plugs_of_pin(b, SPARE_IN).size(), 2u);

    // Wiring the spare makes the next one.
    ASSERT_TRUE(pin(c, AUDIO_OUT)->ConnectTo(pin(b, SPARE_IN, 1)));
    EXPECT_EQ(plugs_of_pin(b, SPARE_IN).size(), 3u);
    EXPECT_EQ(unused_spares(b, SPARE_IN), 1);

    // Its wires gone, the first plug goes too: one unconnected plug stays.
    delete w1;
    EXPECT_EQ(plugs_of_pin(b, SPARE_IN).size(), 3u) << "one wire is left on it";
    delete w2;
    // The two that remain are the plug wired from c and its unused spare. The pointer first is not
    // used from here on, because that plug has left the module.
    EXPECT_EQ(plugs_of_pin(b, SPARE_IN).size(), 2u);
    EXPECT_EQ(unused_spares(b, SPARE_IN), 1);
    EXPECT_EQ(box.wire_count(), 1);
    // The listener is declared after the box and so is destroyed before it. Without this call the
    // box would still hold a pointer to it while being destroyed.
    box.RemoveListener(&parent);
}

TEST(DocPlugValues, AnOutputHoldingAValueTakesItOverOnItsFirstWireOnly) {
    test_container box;
    CUG* a = box.add("Plug Test");
    CUG* b = box.add("Plug Test");
    CUG* c = box.add("Plug Test");
    // The 7 differs from the 1.5 that b's input starts with, so a second take-over would show. The
    // output reads "0", then "1.5" after the wire to b, and still "1.5" after the wire to c.
    pin(c, FLOAT_IN)->SetValueText("7");
    EXPECT_EQ(pin(a, VALUE_OUT)->GetValueText(), "0");
    ASSERT_TRUE(pin(a, VALUE_OUT)->ConnectTo(pin(b, FLOAT_IN)));
    EXPECT_EQ(pin(a, VALUE_OUT)->GetValueText(), "1.5");
    ASSERT_TRUE(pin(a, VALUE_OUT)->ConnectTo(pin(c, FLOAT_IN)));
    EXPECT_EQ(pin(a, VALUE_OUT)->GetValueText(), "1.5");
    // A plain output takes nothing.
    ASSERT_TRUE(pin(a, FLOAT_OUT)->ConnectTo(pin(box.add("Plug Test"), FLOAT_IN)));
    // The input at the other end starts with "1.5", so reading "0" here proves that nothing was
    // copied.
    EXPECT_EQ(pin(a, FLOAT_OUT)->GetValueText(), "0");
}

// Three things decide whether a plug can be edited here: an output needs a value of its own, a
// spare needs a wire, and a hidden plug is refused although it was editable before.
TEST(DocPlugValues, EditabilityVisibilityAndOwnNames) {
    test_container box;
    CUG* a = box.add("Plug Test");
    CUG* b = box.add("Plug Test");
    EXPECT_TRUE(pin(a, FLOAT_IN)->IsEditable());
    EXPECT_FALSE(pin(a, FLOAT_OUT)->IsEditable()) << "an output without a value of its own";
    EXPECT_TRUE(pin(a, VALUE_OUT)->IsEditable());
    EXPECT_FALSE(pin(a, SPARE_IN)->IsEditable()) << "an unused spare";
    EXPECT_FALSE(pin(a, SPARE_IN)->HasOwnName());
    pin(a, FLOAT_IN)->SetHidden(true);
    EXPECT_FALSE(pin(a, FLOAT_IN)->IsEditable());
    EXPECT_FALSE(pin(a, FLOAT_IN)->IsVisible());
    ASSERT_TRUE(pin(b, AUDIO_OUT)->ConnectTo(pin(a, SPARE_IN)));
    // Position 0 is still the plug just wired, because the fresh spare is placed after it.
    EXPECT_TRUE(pin(a, SPARE_IN)->HasOwnName());
    EXPECT_EQ(pin(a, AUDIO_IN)->GetUnits(), "Volts");
    // The filter is the list text from the pin's row in test_pins, which also carries IO_FILENAME.
    EXPECT_EQ(pin(a, TEXT_IN)->GetFileFilter(), "*.wav");
    EXPECT_TRUE(pin(a, TEXT_IN)->IsFileName());
}

namespace {

// An outer container O holding a source S, a sink T and a box X whose I/O
// module sits inside it with a module U.
struct nested {
    // The members are initialised in the order they are declared, and each uses an earlier one: s
    // and x need outer, io and u need x. Reordering them would use members before they exist. The
    // outer container owns s and x, and x owns io and u, so its destructor frees them all.
    test_container outer;
    CUG* s = outer.add("Plug Test");
    // The cast is valid because adopt returns the very pointer it was given.
    test_container* x = static_cast<test_container*>(outer.adopt(new test_container));
    CUG* io = x->GetIoModule();
    CUG* u = x->add("Plug Test");

    // Answers the plug that is unpaired now, or null when there is none. Pairing uses that plug
    // up, so a second call after a wire gives a different one; tests keep the first pointer if
    // they still need it.
    CPlugIO2* spare(CUG* m) { return dynamic_cast<CPlugIO2*>(m->FindContainerIoPlug()); }
    int pass_through_count(CUG* m) { return static_cast<int>(plugs_of_pin(m, 0).size()); }
};

} // namespace

// A pass-through plug gets its direction and data type from the first wire. An outside output
// makes the box's plug an input and its twin an output towards the inside; an outside input gives
// the opposite pair. Each pairing adds one plug on both sides, so the counts go from 1 to 2 to 3.
TEST(DocPlugIO, PairingFromAnOutsideSourceAndIntoAnOutsideInput) {
    nested n;
    CPlugIO2* in = n.spare(n.x);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->GetDirection(), DR_CONTAINER_IO);
    EXPECT_EQ(in->GetFlags(), 0x404C) << "unpaired: nothing behind it";

    ASSERT_TRUE(pin(n.s, FLOAT_OUT)->ConnectTo(in));
    CPlugIO2* twin = in->GetTwin();
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->GetOwner(), n.io);
    // The link has to hold both ways, since either end may be asked for its partner.
    EXPECT_EQ(twin->GetTwin(), in);
    EXPECT_EQ(in->GetDirection(), DR_IN);
    EXPECT_EQ(twin->GetDirection(), DR_OUT);
    EXPECT_EQ(in->GetDatatype(), DT_FLOAT);
    EXPECT_EQ(twin->GetDatatype(), DT_FLOAT);
    EXPECT_EQ(in->GetName(), "Float Out");
    EXPECT_EQ(twin->GetName(), "Float Out");
    // One fresh unpaired spare on each side.
    EXPECT_EQ(n.pass_through_count(n.x), 2);
    EXPECT_EQ(n.pass_through_count(n.io), 2);
    EXPECT_EQ(n.spare(n.x)->GetTwin(), nullptr);
    EXPECT_EQ(n.spare(n.io)->GetTwin(), nullptr);

    // The other way: the far end is an input, whose value the twin takes.
    CPlugIO2* out = n.spare(n.x);
    CUG* t = n.outer.add("Plug Test");
    // The text is changed from the pin's default of 1.5, which shows that the twin takes the
    // current value and not the one in the pin table.
    pin(t, FLOAT_IN)->SetValueText("4.25");
    ASSERT_TRUE(out->ConnectTo(pin(t, FLOAT_IN)));
    ASSERT_NE(out->GetTwin(), nullptr);
    EXPECT_EQ(out->GetDirection(), DR_OUT);
    EXPECT_EQ(out->GetTwin()->GetDirection(), DR_IN);
    EXPECT_EQ(out->GetTwin()->GetValueText(), "4.25");
    EXPECT_EQ(out->GetTwin()->GetName(), "Float In");
    EXPECT_EQ(n.pass_through_count(n.x), 3);
    EXPECT_EQ(n.pass_through_count(n.io), 3);

    // Wiring the inside end of a pair makes no further spare.
    ASSERT_TRUE(twin->ConnectTo(pin(n.u, FLOAT_IN)));
    // The inside end already has its twin, so its first wire uses up no spare and both counts stay
    // at 3.
    EXPECT_EQ(n.pass_through_count(n.io), 3);
    EXPECT_EQ(n.pass_through_count(n.x), 3);
}

// The I/O module's plug is wired first here, and the twin is found by going up to the container.
// Seen from U the plug is an input, so the signal leaves X through an output.
TEST(DocPlugIO, PairingFromInsideTheContainer) {
    nested n;
    CPlugIO2* inside = n.spare(n.io);
    ASSERT_TRUE(pin(n.u, AUDIO_OUT)->ConnectTo(inside));
    ASSERT_NE(inside->GetTwin(), nullptr);
    EXPECT_EQ(inside->GetTwin()->GetOwner(), n.x) << "an I/O module's twin is on its container";
    EXPECT_EQ(inside->GetDirection(), DR_IN);
    EXPECT_EQ(inside->GetTwin()->GetDirection(), DR_OUT);
    EXPECT_EQ(inside->GetTwin()->GetDatatype(), DT_AUDIO);
    EXPECT_EQ(inside->GetTwin()->GetName(), "Audio Out");
}

// The flags are worked out from the module plug at the far end of the pair, so the same kind of
// plug answers differently depending on what it is wired to.
TEST(DocPlugIO, FlagsFollowTheModulePlugBehindThePair) {
    nested n;
    CPlugIO2* in = n.spare(n.x);
    ASSERT_TRUE(pin(n.s, FLOAT_OUT)->ConnectTo(in));
    // Behind the container's input is the outside source: its flags (none)
    // plus 0x4C.
    EXPECT_EQ(in->GetModuleEnd(), pin(n.s, FLOAT_OUT));
    EXPECT_EQ(in->GetFlags(), 0x4C);
    EXPECT_FALSE(in->IsFeaturePlug());

    // A per-program feature input behind a pair: a feature plug, without
    // the per-program bits.
    CPlugIO2* inside = n.spare(n.io);
    ASSERT_TRUE(inside->ConnectTo(pin(n.u, PATCH_IN)));
    EXPECT_EQ(inside->GetDirection(), DR_OUT);
    // PATCH_IN has IO_UI_FEATURE and IO_PATCH_STORE, 0x8400 together. The store bit is dropped and
    // 0x4C is added, giving 0x44C.
    EXPECT_EQ(inside->GetFlags(), (IO_UI_FEATURE | 0x4C));
    EXPECT_TRUE(inside->IsFeaturePlug());
    // The twin on the container has no wire of its own, yet it answers the same through its
    // partner.
    EXPECT_TRUE(inside->GetTwin()->IsFeaturePlug());
}

TEST(DocPlugIO, RemovingAPassThroughPlugTakesItsTwinAndAMissingTwinSideRefusesTheWire) {
    nested n;
    CPlugIO2* in = n.spare(n.x);
    ASSERT_TRUE(pin(n.s, FLOAT_OUT)->ConnectTo(in));
    CPlugIO2* twin = in->GetTwin();
    // Taken after the pairing, so it counts the twin and the fresh spare, 2 in all; removing the
    // pair must leave 1.
    const int inside_before = n.pass_through_count(n.io);
    n.x->RemovePlug(in);
    EXPECT_EQ(n.pass_through_count(n.io), inside_before - 1);
    // The twin's pointer serves only as a key to search for and is not followed, since the plug
    // has been removed.
    EXPECT_EQ(n.io->GetPlugIndex(twin), -1);
    EXPECT_EQ(n.outer.wire_count(), 0);

    // An I/O module outside any container has nowhere to pair.
    CUG lonely_io(type("Plug Test IO"));
    test_container box;
    CUG* m = box.add("Plug Test");
    CString message;
    // The refusal comes from CanConnect itself, so it is known before any wire is made.
    EXPECT_FALSE(lonely_io.FindContainerIoPlug()->CanConnect(pin(m, AUDIO_OUT), message));
    EXPECT_STREQ(message.c_str(),
                 "Can't connect. This plug has no partner on the other side of the container");
}

TEST(DocPlugIO, AContainerWithoutAnUnpairedPlugMakesOneToPairWith) {
    nested n;
    // The I/O module lost its spare (a document may store it so).
    CPlug2* inside_spare = n.spare(n.io);
    // This plug has no twin yet, so removing it leaves the box's own spare in place for the wire
    // below.
    n.io->RemovePlug(inside_spare);
    ASSERT_EQ(n.spare(n.io), nullptr);
    CPlugIO2* in = n.spare(n.x);
    ASSERT_TRUE(pin(n.s, AUDIO_OUT)->ConnectTo(in));
    // The missing inside plug is made on demand. The I/O module goes from no pass-through plug to
    // two: the twin and a new spare.
    ASSERT_NE(in->GetTwin(), nullptr);
    EXPECT_EQ(in->GetTwin()->GetOwner(), n.io);
    EXPECT_NE(n.spare(n.io), nullptr) << "and a fresh spare after it";
}

namespace {

// A module with one text feature whose variable has a file filter.
struct featured : CUG {
    // Only index 1 is described here and other indexes go to the base class, which is how the test
    // below gets a feature without a variable.
    variable<CString, MetaData_filename> text;
    explicit featured(Module_Info* t) : CUG(t) {}
    bool GetFeature(int index, feature_description& d) override {
        if (index == 1) {
            d.SetVariable("Text", DT_TEXT, &text);
            return true;
        }
        return CUG::GetFeature(index, d);
    }
};

// A module that supplies the variable of its feature pin itself.
struct supplying : CUG {
    variable<float, MetaData_float> own;
    explicit supplying(Module_Info* t) : CUG(t) {}
    // The plug receives a pointer to a member of this module and must not free it. Other pins are
    // left alone, so FEATURE_OUT still gets ends of its own for comparison.
    void PrepareFeaturePlug(int pin_index, CPlug2* plug) override {
        if (pin_index == FEATURE_IN) plug->SetFeatureVariable(&own);
    }
};

} // namespace

TEST(DocPlugFeature, FlagsOfAFeaturePlugWithoutAPin) {
    featured m(type("Plug Test"));
    // Pin index -1 means that the plug has no pin, so its flags come from the stored ones and the
    // variable. They are worked out on each call: the same plug gives 0x410 with a filter and
    // 0x400 once the filter is cleared.
    CPlugFeature with_filter(&m, 1, -1, "", "Text", DR_IN, DT_TEXT, "", IO_SPARE_OPTION);
    m.text.SetFileFilter("*.mid");
    EXPECT_EQ(with_filter.GetFlags(), IO_SPARE_OPTION | 0x410);
    m.text.SetFileFilter("");
    EXPECT_EQ(with_filter.GetFlags(), IO_SPARE_OPTION | 0x400);
    // A feature index the module does not describe has no variable.
    CPlugFeature none(&m, 7, -1, "", "X", DR_IN, DT_TEXT, "", 0);
    EXPECT_EQ(none.GetFeatureVariable(), nullptr);
    EXPECT_EQ(none.GetFlags(), 0x400);
    // With a pin, the pin's flags.
    CPlugFeature on_pin(&m, -1, FEATURE_OUT, "", "Y", DR_OUT, DT_FLOAT, "", 0x1000);
    // The 0x1000 passed to the constructor does not appear in the result, because the pin's own
    // flags replace it.
    EXPECT_EQ(on_pin.GetFlags(), IO_UI_FEATURE);
}

// The control belongs to the output's side and the variable to the input's. The wire makes the
// control point at that variable, so a value set on one module can be read through the other
// without being copied between plugs.
TEST(DocPlugFeature, AWireBindsTheOutputsControlToTheInputsVariableAndItsRemovalUnbinds) {
    test_container box;
    CUG* a = box.add("Plug Test");
    CUG* b = box.add("Plug Test");
    CPlug2* out = pin(a, FEATURE_OUT);
    CPlug2* in = pin(b, FEATURE_IN);
    ASSERT_NE(out->GetFeatureControl(), nullptr);
    ASSERT_NE(in->GetFeatureVariable(), nullptr);
    EXPECT_FALSE(out->GetFeatureControl()->IsConnected());
    // The pin's row in test_pins gives "2", but that text has not been put into the variable at
    // this point.
    EXPECT_EQ(in->GetValueText(), "0") << "a new variable holds its default until set";

    CLine2* w = out->ConnectTo(in);
    ASSERT_TRUE(w);
    EXPECT_EQ(out->GetFeatureControl()->GetFeature(), in->GetFeatureVariable());
    // A wired input's value comes from its wire, not from its text.
    in->SetValueText("3.5");
    EXPECT_EQ(in->GetValueText(), "0");
    // The value is set on the variable itself, since the text is ignored while the input is wired.
    // The output's control then reads 3.5 from the same variable.
    dynamic_cast<variable_base<float, MetaData_float>*>(in->GetFeatureVariable())->SetValue(3.5f);
    auto* control = dynamic_cast<control_std<float, MetaData_float>*>(out->GetFeatureControl());
    ASSERT_NE(control, nullptr);
    EXPECT_FLOAT_EQ(control->GetValue(), 3.5f);
    delete w;
    // Deleting the wire only breaks the binding; the control stays with its plug and can be asked
    // again.
    EXPECT_FALSE(out->GetFeatureControl()->IsConnected());
}

TEST(DocPlugFeature, AModuleThatSuppliesItsVariableGetsNoEndsMade) {
    auto* m = new supplying(type("Plug Test"));
    m->Setup(false);
    auto* plug = dynamic_cast<CPlugFeature4*>(pin(m, FEATURE_IN));
    ASSERT_NE(plug, nullptr);
    EXPECT_EQ(plug->GetFeatureVariable(), &m->own);
    EXPECT_FALSE(plug->OwnsEnds());
    auto* own_ends = dynamic_cast<CPlugFeature4*>(pin(m, FEATURE_OUT));
    EXPECT_TRUE(own_ends->OwnsEnds());
    // This plug has no wire, so its text goes straight into the module's variable, unlike the
    // wired input in the test before.
    plug->SetValueText("2.5");
    EXPECT_FLOAT_EQ(m->own.GetValue(), 2.5f);
    // The module's own variable outlives the plug: deleting must not free it
    // (the sanitiser build catches a double delete).
    delete m;
}

// In the enum, text, MIDI and double rows the lit colour is twice the normal one, such as 100 to
// 200. Audio follows no such scale, so both of its colours must be written out. DT_BOOL and
// DT_VST_PARAM are black either way.
TEST(DocPlugColours, WireColoursByDataType) {
    struct row {
        int type;
        rgb_colour normal, lit;
    } rows[] = {
        {DT_ENUM, {0, 100, 0}, {0, 200, 0}},     {DT_TEXT, {100, 0, 0}, {200, 0, 0}},
        {DT_MIDI, {100, 100, 0}, {200, 200, 0}}, {DT_DOUBLE, {0, 100, 100}, {0, 200, 200}},
        {DT_AUDIO, {50, 0, 150}, {0, 50, 255}},  {DT_BOOL, {0, 0, 0}, {0, 0, 0}},
        {DT_VST_PARAM, {0, 0, 0}, {0, 0, 0}},
    };
    for (const row& r : rows) {
        EXPECT_EQ(CPlug2::GetDatatypeColour(r.type, false), r.normal) << r.type;
        EXPECT_EQ(CPlug2::GetDatatypeColour(r.type, true), r.lit) << r.type;
    }
    // For these two types only the normal colour is checked.
    EXPECT_EQ(CPlug2::GetDatatypeColour(DT_FLOAT, false), (rgb_colour{0, 80, 140}));
    EXPECT_EQ(CPlug2::GetDatatypeColour(DT_INT, false), (rgb_colour{100, 100, 10}));
}
