/*
 * Checks what a container does with its modules between wiring and running: wires through
 * container walls become direct wires, several wires into one audio input share an adder, and
 * sorting numbers the modules so that sources run before what they feed. Later tests cover the I/O
 * module behind unwired inputs, opening and closing, and controls filed by controller number. The
 * graphs are built in a container_rig, and wires have to be in place before sort_modules or
 * build(), since the sort numbers come from them.
 */
#include "tests/engine/container_fixture.h"

#include "engine/ModuleRegistry.h"
#include "engine/Module_Info.h"
#include "engine/QvException.h"
#include "engine/Voice.h"
#include "engine/automation_sender.h"
#include "engine/connector.h"
#include "engine/controller_client.h"
#include "engine/module_binding.h"
#include "engine/ug_io_mod.h"
#include "modules/signal/ug_adder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// recording_module pins: 0 "In" (audio), 1 "A", 4 "B" (float inputs), 2
// "Out" (audio), 3 "Value" (float outputs).
constexpr int pin_in = 0, pin_a = 1, pin_b = 4;

// from and to are indexes in the order make_graph adds the modules; pin is an input of the to
// module.
struct edge {
    int from, to, pin;
};

// The source pin follows from the input: audio input 0 is fed by output 2, the float inputs 1 and
// 4 by output 3, so both ends carry the same datatype.
connector* wire(ug_base* from, ug_base* to, int pin) {
    return connect_plugs(from->get_plug(pin == pin_in ? 2 : 3), to->get_plug(pin));
}

std::vector<recording_module*> make_graph(container_rig& rig, int count, const std::vector<edge>& edges) {
    std::vector<recording_module*> m;
    for (int i = 0; i < count; ++i) m.push_back(rig.add<recording_module>());
    for (const edge& e : edges) wire(m[static_cast<size_t>(e.from)], m[static_cast<size_t>(e.to)], e.pin);
    return m;
}

struct numbering_case {
    const char* name;
    int count;
    std::vector<edge> edges;
    std::vector<int> raised;                 // modules with UGF_SORT_RAISED
    std::vector<std::pair<int, int>> preset; // numbered before the sort
    std::vector<int> expected;
};

// In the first row C feeds nothing and gets 0, and each step upstream adds 4, which makes B 4 and
// A 8. The expected numbers stand in module index order.
TEST(ContainerSort, NumbersEveryModuleAboveTheModulesItFeeds) {
    const std::vector<numbering_case> cases = {
        {"chain A -> B -> C", 3, {{0, 1, pin_in}, {1, 2, pin_in}}, {}, {}, {8, 4, 0}},
        // A sink with the flag gets 200; a flagged module numbered from
        // downstream gets the fed number plus 204.
        {"raised", 3, {{0, 1, pin_in}}, {0, 2}, {}, {204, 0, 200}},
        // M feeds X and Y, X feeds Y: M waits for X and ends above both.
        {"fan-out", 3, {{0, 1, pin_a}, {0, 2, pin_a}, {1, 2, pin_b}}, {}, {}, {8, 4, 0}},
        // The chain end found first: one more than the largest it feeds.
        {"chain end above numbered", 3, {{0, 1, pin_a}, {0, 2, pin_b}}, {}, {{1, 4}, {2, 0}}, {5, 4, 0}},
        // Two separate chains, and a module on its own.
        {"forest", 5, {{0, 1, pin_in}, {2, 3, pin_in}}, {}, {}, {4, 0, 4, 0, 0}},
    };
    for (const numbering_case& c : cases) {
        container_rig rig;
        auto m = make_graph(rig, c.count, c.edges);
        for (int i : c.raised) m[static_cast<size_t>(i)]->flags |= UGF_SORT_RAISED;
        // Presets go in after the wiring and before the sort, which has to keep them: module 0
        // then sees 4 and 0 downstream and takes 4 + 1 = 5.
        for (auto [i, n] : c.preset) m[static_cast<size_t>(i)]->sort_number = n;
        rig.root.sort_modules();
        std::vector<int> got;
        for (auto* x : m) got.push_back(x->sort_number);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// The module added first has to run last, and b sits one container deeper than its neighbours, so
// neither the order of adding nor the nesting can give the expected order; the sort numbers must.
TEST(ContainerSort, RunOrderFollowsTheNumbersAcrossSubContainers) {
    container_rig rig;
    auto* a = rig.add<recording_module>();
    ug_container* sub = rig.add_container();
    auto* b = rig.add<recording_module>(sub);
    auto* c = rig.add<recording_module>();
    wire(c, b, pin_in); // added last, runs first
    wire(b, a, pin_in);
    std::vector<ug_base*> order;
    for (recording_module* m : {a, b, c})
        m->during = [&order](recording_module& r, int, int) { order.push_back(&r); };
    rig.build();
    EXPECT_EQ(c->sort_number, 8);
    EXPECT_EQ(b->sort_number, 4);
    EXPECT_EQ(a->sort_number, 0);
    EXPECT_EQ(sub->sort_number, 0); // feeds nothing once flattened
    // One block of the rig's default sub-block size, 16, is a single slice, so each module is
    // recorded once.
    rig.run(16);
    EXPECT_EQ(order, (std::vector<ug_base*>{c, b, a}));
}

struct loop_case {
    const char* name;
    int count;
    std::vector<edge> edges;
    // In each row a wire runs from second to first. In the third row that is C -> A, so the error
    // names modules 1 and 3, and the feeder D, module 0, stays out of it.
    int first, second; // the two modules the error names
};

TEST(ContainerSort, FeedbackPathThrowsCodeOneNamingTheLoop) {
    const std::vector<loop_case> cases = {
        {"A -> B -> A", 2, {{0, 1, pin_in}, {1, 0, pin_a}}, 0, 1},
        {"A -> A", 1, {{0, 0, pin_a}}, 0, 0},
        // D feeds a loop A -> B -> C -> A: the wire C -> A closes it.
        {"loop behind a feeder", 4, {{0, 1, pin_in}, {1, 2, pin_in}, {2, 3, pin_in}, {3, 1, pin_a}}, 1, 3},
        // A -> B -> A beside B -> C: found from the sink's side.
        {"loop beside a sink", 3, {{0, 1, pin_a}, {1, 0, pin_b}, {1, 2, pin_in}}, 1, 0},
    };
    for (const loop_case& c : cases) {
        container_rig rig;
        auto m = make_graph(rig, c.count, c.edges);
        try {
            rig.root.sort_modules();
            // Without this a sort that accepted the loop would pass, since the checks stand in the
            // catch block.
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const QvException& e) {
            EXPECT_EQ(e.GetCode(), QvException::feedback_path) << c.name;
            EXPECT_EQ(e.GetFirst(), m[static_cast<size_t>(c.first)]) << c.name;
            EXPECT_EQ(e.GetSecond(), m[static_cast<size_t>(c.second)]) << c.name;
        }
    }
}

// --- walls -------------------------------------------------------------------

TEST(ContainerFlatten, WiresThroughContainerWallsBecomeDirectWires) {
    container_rig rig;
    auto* osc = rig.add<rig_source>();
    osc->value = 0.5f;
    ug_container* outer = rig.add_container();
    ug_container* inner = rig.add_container(outer);
    auto* filter = rig.add<recording_module>(inner);
    auto* sink = rig.add<rig_capture>();

    // osc -> outer wall -> inner wall -> filter; filter -> inner wall -> sink.
    UPlug* outer_in = rig.add_wall(*outer, DR_IN, DT_AUDIO);
    UPlug* inner_in = rig.add_wall(*inner, DR_IN, DT_AUDIO);
    UPlug* inner_out = rig.add_wall(*inner, DR_OUT, DT_AUDIO);
    connect_plugs(osc->get_plug(0), outer_in);
    // Inside outer, the wall's inner plug is the source, so the wire starts at linked_plug and not
    // at outer_in itself.
    connect_plugs(outer_in->linked_plug, inner_in);
    connect_plugs(inner_in->linked_plug, filter->get_plug(pin_in));
    connect_plugs(filter->get_plug(2), inner_out->linked_plug);
    connect_plugs(inner_out, sink->get_plug(0));

    // Two walls lie between osc and filter, so flatten has to follow the chain to its real end.
    // Stopping after one wall would leave filter fed by a plug that computes nothing.
    rig.root.flatten();

    const UPlug* filter_in = filter->get_plug(pin_in);
    ASSERT_EQ(filter_in->connectors.size(), 1u);
    EXPECT_EQ(filter_in->connectors[0]->source, osc->get_plug(0));
    const UPlug* sink_in = sink->get_plug(0);
    ASSERT_EQ(sink_in->connectors.size(), 1u);
    EXPECT_EQ(sink_in->connectors[0]->source, filter->get_plug(2));
    for (const UPlug* p : {outer_in, inner_in, inner_out, outer_in->linked_plug, inner_in->linked_plug,
                           inner_out->linked_plug})
        EXPECT_TRUE(p->connectors.empty());
    EXPECT_EQ(osc->get_plug(0)->connectors.size(), 1u);

    // A later wire from the container's output goes to the real source.
    auto* late = rig.add<rig_capture>();
    connector* c = connect_plugs(inner_out, late->get_plug(0));
    EXPECT_EQ(c->source, filter->get_plug(2));

    // And the signal arrives.
    auto* listener = rig.add<rig_capture>(inner);
    connect_plugs(inner_in->linked_plug, listener->get_plug(0));
    // flatten has already run, so the remaining steps are called one by one instead of through
    // build(). The sort comes after the two late wires, because it has to number late and listener
    // below the modules that feed them.
    rig.root.sort_modules();
    rig.engine.Start(&rig.root);
    rig.run(16);
    ASSERT_EQ(listener->samples.size(), 16u);
    EXPECT_EQ(listener->samples[0], 0.5f);
}

// With no wire outside there is no real source to hand inwards, so the wall's inner plug stays the
// module's source and its alias stays null. The lone plug makes flatten meet a wall to which this
// test links no partner.
TEST(ContainerFlatten, UnwiredWallsAndWallsWithoutPartnersStay) {
    container_rig rig;
    ug_container* sub = rig.add_container();
    auto* m = rig.add<rig_capture>(sub);
    UPlug* in = rig.add_wall(*sub, DR_IN, DT_AUDIO); // nothing outside
    connect_plugs(in->linked_plug, m->get_plug(0));
    auto* lone = new UPlug(sub, DR_IN, DT_AUDIO); // no partner inside
    sub->add_plug(lone);
    lone->AllocateData();
    rig.root.flatten();
    ASSERT_EQ(m->get_plug(0)->connectors.size(), 1u);
    EXPECT_EQ(m->get_plug(0)->connectors[0]->source, in->linked_plug);
    EXPECT_EQ(in->linked_plug->alias, nullptr);
}

// --- fan-in ------------------------------------------------------------------

std::vector<ug_adder*> adders_in(const ug_container& c) {
    std::vector<ug_adder*> out;
    // connect_plugs makes adders on its own and hands back a connector, so the tests look for them
    // by type in the module list of voice 0.
    for (ug_base* m : c.GetVoice(0)->modules)
        if (auto* a = dynamic_cast<ug_adder*>(m)) out.push_back(a);
    return out;
}

TEST(ContainerFanIn, TwoAndThreeWiresIntoOneAudioInputShareOneAdder) {
    container_rig rig;
    auto* s1 = rig.add<rig_source>();
    auto* s2 = rig.add<rig_source>();
    auto* s3 = rig.add<rig_source>();
    auto* probe = rig.add<rig_capture>();
    s1->value = 0.1f;
    s2->value = 0.2f;
    s3->stream = [](uint32_t t) { return 0.01f * static_cast<float>(t); };
    UPlug* in = probe->get_plug(0);

    connect_plugs(s1->get_plug(0), in);
    // The second wire into an input that already has one brings in the adder. The input then keeps
    // a single wire, from the adder, and both sources move to the adder's multi-input.
    connect_plugs(s2->get_plug(0), in);
    auto adders = adders_in(rig.root);
    ASSERT_EQ(adders.size(), 1u);
    ug_adder* adder = adders[0];
    UPlug* multi = adder->get_plug(ug_adder::pn_in);
    ASSERT_EQ(multi->connectors.size(), 2u);
    // The newer source is listed first, ahead of s1, whose wire was there before the adder.
    EXPECT_EQ(multi->connectors[0]->source, s2->get_plug(0));
    EXPECT_EQ(multi->connectors[1]->source, s1->get_plug(0));
    ASSERT_EQ(in->connectors.size(), 1u);
    EXPECT_EQ(in->connectors[0]->source, adder->get_plug(ug_adder::pn_out));
    EXPECT_EQ(adder->get_parent_container(), &rig.root);

    connect_plugs(s3->get_plug(0), in); // joins the same adder
    EXPECT_EQ(adders_in(rig.root).size(), 1u);
    EXPECT_EQ(multi->connectors.size(), 3u);

    rig.build();
    EXPECT_GT(adder->sort_number, probe->sort_number);
    EXPECT_GT(s1->sort_number, adder->sort_number);
    rig.run(16);
    ASSERT_EQ(probe->samples.size(), 16u);
    // s1 and s2 give a constant 0.3 and s3 adds 0.01 per sample, so sample 5 has to be 0.35. The
    // tolerance covers float rounding in the sum.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(probe->samples[static_cast<size_t>(i)], 0.3f + 0.01f * i, 1e-6f) << i;
}

// A type bound to a class that lacks the adder's multi-input.
class one_plug_module : public ug_base {
public:
    ug_base* create_instance() override { return new one_plug_module; }
    void list_interface(InterfaceObjectArray& pins) override {
        // The single pin is an output, so an adder made from this class has nowhere to take its
        // sources.
        pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "",
                          &out_);
    }

private:
    float* out_ = nullptr;
};

TEST(ContainerFanIn, AnAdderThatCannotBeMadeFailsTheBuild) {
    // The root is given a pointer to the registry, so the registry is declared first and outlives
    // the rig.
    ModuleRegistry registry;
    register_builtin_modules(registry); // "Float Adder" without its class
    container_rig rig;
    rig.root.set_module_registry(&registry);
    auto* s1 = rig.add<rig_source>();
    auto* s2 = rig.add<rig_source>();
    auto* probe = rig.add<rig_capture>();
    connect_plugs(s1->get_plug(0), probe->get_plug(0));
    EXPECT_THROW(connect_plugs(s2->get_plug(0), probe->get_plug(0)), std::runtime_error);

    // Now the class exists but lacks the multi-input, a second way for the same call to fail.
    // Asking for a DT_FLOAT adder is a different error, invalid_argument, because the datatype
    // itself is refused.
    bind_dsp_class<one_plug_module>(registry, "Float Adder");
    EXPECT_THROW(rig.root.create_adder(DT_AUDIO), std::runtime_error);
    EXPECT_THROW(rig.root.create_adder(DT_FLOAT), std::invalid_argument);
    EXPECT_EQ(rig.root.GetVoice(0)->modules.size(), 3u); // nothing half-made stays
}

// --- service modules ---------------------------------------------------------

// The setter and watcher classes are bound process-wide once the module
// binders ran (other tests in this process); this test wants none.
struct no_patch_param_modules {
    // Member initialisers run before the constructor body, so the bound pair is read before it is
    // cleared.
    std::pair<ug_container::service_factory, ug_container::service_factory> saved =
        ug_container::PatchParamModules();
    no_patch_param_modules() { ug_container::BindPatchParamModules(nullptr, nullptr); }
    ~no_patch_param_modules() { ug_container::BindPatchParamModules(saved.first, saved.second); }
};

TEST(ContainerServices, UnwiredInputsTakeTheirValuesFromTheIoModule) {
    // Declared ahead of the rig, so the classes are unbound before this test's containers are made
    // and come back after they are gone.
    no_patch_param_modules unbound;
    container_rig rig;
    auto* m = rig.add<recording_module>();
    m->get_plug(pin_a)->SetValueText("0.25");
    m->get_plug(pin_b)->SetValueText("-2");
    ug_base* io = rig.root.get_io_module();
    EXPECT_NE(dynamic_cast<ug_io_mod*>(io), nullptr);
    EXPECT_EQ(io->flags & (UGF_PASSIVE_SOURCE | UGF_VOICE_BARRIER), UGF_PASSIVE_SOURCE | UGF_VOICE_BARRIER);
    EXPECT_EQ(rig.root.get_io_module(), io);
    EXPECT_EQ(io->plug_count(), 2);
    // No setter class is bound here: parameter values live on the I/O module.
    EXPECT_EQ(rig.root.get_patch_param_setter(), io);
    EXPECT_EQ(rig.root.get_patch_param_watcher(), nullptr);
    EXPECT_FALSE(m->get_plug(pin_a)->HasActiveSource());

    rig.build();
    // The I/O module has to rank above the module that reads its values, as any other source does.
    EXPECT_GT(io->sort_number, m->sort_number);
    rig.run(16);
    EXPECT_EQ(m->a, 0.25f);
    EXPECT_EQ(m->b, -2.0f);
    rig.run(16);
    EXPECT_FALSE(rig.engine.IsLinked(io)); // it computes nothing
}

TEST(ContainerServices, OpenCloseAndProgramChanges) {
    container_rig rig;
    ug_container* sub = rig.add_container();
    auto* m = rig.add<recording_module>(sub);
    auto* other = rig.add<recording_module>(sub);
    // m takes its program changes from sub, while other is left without that setting. Both live in
    // sub, so living there is not enough to receive the event.
    m->set_program_container(sub);
    sub->set_program_container(sub);
    rig.build();
    EXPECT_TRUE(m->flags & UGF_OPEN);
    EXPECT_TRUE(sub->flags & UGF_OPEN);
    EXPECT_EQ(m->voice_number, 0);
    EXPECT_EQ(m->get_engine(), &rig.engine);

    sub->add_event(sub->new_event(rig.engine.now(), UET_PROG_CHANGE, 3), true);
    // Two blocks leave room for sub to handle the event and for m to handle what is passed on,
    // whichever of them runs first.
    rig.run(16);
    rig.run(16);
    auto got_program_change = [](const recording_module* r) {
        for (const auto& h : r->events)
            if (h.kind == UET_PROG_CHANGE) return true;
        return false;
    };
    EXPECT_TRUE(got_program_change(m));
    EXPECT_FALSE(got_program_change(other)); // its program container is another

    rig.root.close();
    EXPECT_FALSE(m->flags & UGF_OPEN);
    EXPECT_FALSE(sub->flags & UGF_OPEN);
}

// --- controllers -------------------------------------------------------------

class test_control : public recording_module, public controller_client {
public:
    test_control(int32_t id, int32_t nrpn) : id(id), nrpn(nrpn) {}
    ug_base* controller_module() override { return this; }
    int32_t get_controller_id() const override { return id; }
    int32_t get_nrpn() const override { return nrpn; }
    float get_value_as_float() override { return value_out; }

    // The UET_CONTROLLER events queued for it: (controller, value).
    std::vector<std::pair<int32_t, float>> queued() const {
        std::vector<std::pair<int32_t, float>> out;
        // Walks the queue without taking events out, so it can be called again after the next
        // dispatch.
        for (const ug_event* e = first_event(); e; e = next_event(e)) {
            if (e->kind != UET_CONTROLLER) continue;
            float v;
            // parm2 carries the float's bits, not a converted number: 0.5f travels as 0x3F000000,
            // and memcpy reads it back unchanged.
            std::memcpy(&v, &e->parm2, sizeof v);
            out.emplace_back(e->parm1, v);
        }
        return out;
    }

    int32_t id, nrpn;
    float value_out = 0.0f;
};

struct ContainerControllers : ::testing::Test {
    // The rig comes before the controls, so the controls are destroyed first, while the root whose
    // lists they leave still exists.
    container_rig rig;
    std::vector<std::unique_ptr<test_control>> controls;

    test_control* make(int32_t id, int32_t nrpn = 0) {
        controls.push_back(std::make_unique<test_control>(id, nrpn));
        test_control* c = controls.back().get();
        c->set_engine(&rig.engine);
        // The control is filed with the root but not added to it as a module, and these tests run
        // no blocks, so posted events stay in its queue for queued() to read.
        rig.root.file_control(c);
        return c;
    }
};

TEST_F(ContainerControllers, FilingByControllerId) {
    test_control* vol = make(7);
    test_control* rpn = make(101, 5);
    test_control* nrpn = make(99, 5);
    test_control* data = make(6);
    test_control* none = make(-1);
    test_control* beyond = make(200); // only 128 lists: not filed
    EXPECT_EQ(rig.root.filed_count(7), 1);
    // In MIDI, controllers 101 and 99 choose a registered or non-registered parameter number, and
    // the value follows as data entry on controller 6. These controls are therefore filed in list
    // 6, in the order they were made.
    ASSERT_EQ(rig.root.filed_count(6), 3);
    EXPECT_EQ(rig.root.filed_control(6, 0), rpn);
    EXPECT_EQ(rig.root.filed_control(6, 1), nrpn);
    EXPECT_EQ(rig.root.filed_control(6, 2), data);
    EXPECT_EQ(none->filed_in(), nullptr);
    EXPECT_EQ(beyond->filed_in(), nullptr);
    EXPECT_EQ(rig.root.filed_count(99) + rig.root.filed_count(101), 0);

    vol->id = 8;
    // The id already reads 8 here, so the old list cannot be found from it; refiling still has to
    // take the control out of list 7.
    rig.root.refile_control(vol);
    EXPECT_EQ(rig.root.filed_count(7), 0);
    EXPECT_EQ(rig.root.filed_control(8, 0), vol);
    rig.root.file_control(vol); // filing again never lists it twice
    EXPECT_EQ(rig.root.filed_count(8), 1);

    // A control that goes away leaves its list.
    controls.erase(controls.begin() + 2); // nrpn
    ASSERT_EQ(rig.root.filed_count(6), 2);
    EXPECT_EQ(rig.root.filed_control(6, 1), data);
}

TEST_F(ContainerControllers, DataEntryReachesRpnAndNrpnControlsOnlyForTheirNumber) {
    test_control* rpn5 = make(101, 5);
    test_control* rpn4 = make(101, 4);
    test_control* nrpn5 = make(99, 5);
    test_control* data = make(6);

    // Controller 6 with RPN 5 and NRPN 3 reaches rpn5, whose number matches, and the plain data
    // control, which has no number to match. nrpn5 stays out because it is compared with 3, not
    // with 5.
    rig.root.dispatch_controller(10, 6, /*rpn*/ 5, /*nrpn*/ 3, 0.5f);
    using got = std::vector<std::pair<int32_t, float>>;
    EXPECT_EQ(rpn5->queued(), (got{{6, 0.5f}}));
    EXPECT_TRUE(rpn4->queued().empty());
    EXPECT_TRUE(nrpn5->queued().empty());
    EXPECT_EQ(data->queued(), (got{{6, 0.5f}}));

    rig.root.dispatch_controller(11, 6, /*rpn*/ 4, /*nrpn*/ 5, 0.25f);
    EXPECT_EQ(rpn5->queued().size(), 1u);
    EXPECT_EQ(rpn4->queued(), (got{{6, 0.25f}}));
    EXPECT_EQ(nrpn5->queued(), (got{{6, 0.25f}}));
    EXPECT_EQ(rpn4->first_event()->timestamp, 11u);

    // Controller numbers outside 0 to 127 reach nobody.
    rig.root.dispatch_controller(12, 6 + 128, 4, 5, 1.0f);
    rig.root.dispatch_controller(12, -1, 4, 5, 1.0f);
    EXPECT_EQ(data->queued().size(), 2u);
}

struct recording_sender : automation_sender {
    struct sent {
        uint32_t time;
        int32_t id, nrpn;
        float value;
        bool operator==(const sent&) const = default;
    };
    void send_automation(uint32_t t, int32_t id, int32_t nrpn, float v) override {
        log.push_back({t, id, nrpn, v});
    }
    std::vector<sent> log;
};

TEST_F(ContainerControllers, AutomationGoesThroughTheSenderWhenThereIsOne) {
    test_control* a = make(64);
    test_control* b = make(101, 9);
    a->value_out = 1.0f;
    b->value_out = 0.5f;
    // The log checked below starts at time 2, so this call must not be kept and sent later.
    rig.root.send_automation(1, 7, 0, 0.5f); // no sender: nothing happens
    recording_sender sender;
    rig.root.set_automation_sender(&sender);
    rig.root.send_automation(2, 7, 0, 0.75f);
    rig.root.send_all_controller_values(3);
    using sent = recording_sender::sent;
    // Values go out in the order of the lists: b is filed in list 6 and a in list 64, so b comes
    // first although a was made first. The id sent is still b's own 101, not the 6 of its list.
    EXPECT_EQ(sender.log, (std::vector<sent>{{2, 7, 0, 0.75f}, {3, 101, 9, 0.5f}, {3, 64, 0, 1.0f}}));
}

} // namespace
