// Samples that are not finite (not a number, infinities) on any input of
// any signal module do not stick: every output is finite again one
// sub-block after such a burst ends. And the filters and delays fall to
// exactly 0 once their input goes silent, so a host's silence detection
// sees silence.

#include "engine/ModuleRegistry.h"
#include "engine/connector.h"
#include "framework/number_text.h"
#include "modules/signal/signal_bindings.h"
#include "modules/signal/ug_feedback_delay.h"
#include "tests/engine/container_fixture.h"
#include "tests/modules/signal/filter_fixture.h"
#include "tests/modules/signal/signal_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int sub_block = 64;
// A low rate, so that a run of a few thousand samples holds more than a
// second (a delay line's echo, a check that comes once a second), but
// ramps of a few milliseconds still outlast a sub-block.
constexpr double sample_rate = 4000.0;
// Bursts come this far apart (1.5 s, whole sub-blocks).
constexpr uint32_t burst_period = 94 * sub_block;

// The types the signal folder binds, from a registry of their own.
const ModuleRegistry& signal_registry() {
    static const std::unique_ptr<ModuleRegistry> r = [] {
        auto reg = std::make_unique<ModuleRegistry>();
        register_builtin_modules(*reg);
        bind_signal_modules(*reg);
        return reg;
    }();
    return *r;
}

std::vector<Module_Info*> signal_types() {
    std::vector<Module_Info*> types;
    for (const auto& [id, type] : signal_registry().Types())
        if (type->HasDspFactory()) types.push_back(type);
    return types;
}

// A pin's default as its plug holds it (audio in volts / 10).
float pin_default(const InterfaceObject& pin) {
    const double v = qv::parse_double(pin.GetDefault().c_str());
    return static_cast<float>(pin.GetDatatype() == DT_AUDIO ? v * 0.1 : v);
}

const float bad_values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};

// How a test feeds audio input `plug` of the module, whose pin's default
// is def, from its source s.
using feeder = std::function<void(int plug, float def, rig_source& s)>;

// One module of a type in a container, built from a document double as the
// engine build makes it (two plugs of each auto-duplicating pin); every
// audio input fed from a source, every float input from a value source at
// its default, the other inputs at their defaults, every audio output
// captured.
struct module_under_test {
    container_rig rig{sub_block};
    test_document doc;
    ug_base* module = nullptr;
    std::vector<const InterfaceObject*> pin_of; // by plug index
    std::vector<value_source*> float_in;        // by plug index
    std::vector<std::pair<int, rig_capture*>> outputs;

    module_under_test(Module_Info& type, double rate, const feeder& feed) {
        rig.engine.SetSampleRate(rate);
        doc.engine = &rig.engine;
        doc.type = &type;
        const InterfaceObjectArray& pins = type.GetPinList();
        for (size_t k = 0; k < pins.size(); ++k) {
            const InterfaceObject& pin = pins[k];
            const int32_t f = pin.GetFlags();
            if ((f & IO_UI_FEATURE) && !(f & IO_PATCH_STORE)) continue;
            const int copies = (f & (IO_AUTODUPLICATE | IO_VARIABLE)) ? 2 : 1;
            for (int c = 0; c < copies; ++c) {
                document_plug_info info;
                info.flags = f;
                info.direction = pin.GetDirection();
                info.datatype = pin.GetDatatype();
                info.pin_index = static_cast<int>(k);
                info.uses_own_value =
                    pin.GetDirection() != DR_OUT && !fed(pin) && pin.GetDatatype() != DT_MIDI;
                info.value_text = pin.GetDefault();
                doc.plugs.push_back(info);
                pin_of.push_back(&pin);
            }
        }
        module = type.CreateDspObject();
        module->setup_from_document(&doc);
        rig.root.add_module(module);
        // The feedback delay's document module makes its output side too.
        if (auto* pair = dynamic_cast<ug_feedback_delay*>(module))
            rig.root.add_module(pair->make_output_side(&doc));
        float_in.assign(pin_of.size(), nullptr);
        for (int i = 0; i < module->plug_count(); ++i) {
            UPlug* p = module->get_plug(i);
            if (p->direction == DR_OUT) {
                if (p->datatype != DT_AUDIO) continue;
                auto* c = rig.add<rig_capture>();
                c->samples.reserve(3 * static_cast<size_t>(rate));
                connect_plugs(p, c->get_plug(0));
                outputs.emplace_back(i, c);
            } else if (p->datatype == DT_AUDIO) {
                auto* s = rig.add<rig_source>();
                s->value = default_of(i);
                feed(i, default_of(i), *s);
                connect_plugs(s->get_plug(0), p);
            } else if (p->datatype == DT_FLOAT) {
                auto* s = new value_source(DT_FLOAT);
                make_plugs(*s, rig.engine);
                rig.root.add_module(s);
                connect_plugs(s->get_plug(0), p);
                float_in[static_cast<size_t>(i)] = s;
            }
        }
        module->load_plug_values();
    }
    ~module_under_test() { module->forget_document_module(); }

    void build() {
        rig.build();
        for (size_t i = 0; i < float_in.size(); ++i)
            if (float_in[i]) float_in[i]->set(0, default_of(static_cast<int>(i)));
    }
    static bool fed(const InterfaceObject& pin) {
        return pin.GetDatatype() == DT_AUDIO || pin.GetDatatype() == DT_FLOAT;
    }
    float default_of(int plug) const { return pin_default(*pin_of[static_cast<size_t>(plug)]); }
};

// The plugs a burst can reach: the audio and float inputs.
std::vector<int> burst_inputs(Module_Info& type) {
    module_under_test m(type, sample_rate, [](int, float, rig_source&) {});
    std::vector<int> plugs;
    for (int i = 0; i < m.module->plug_count(); ++i)
        if (m.module->get_plug(i)->direction != DR_OUT &&
            module_under_test::fed(*m.pin_of[static_cast<size_t>(i)]))
            plugs.push_back(i);
    return plugs;
}

std::string first_bad(const rig_capture& c, size_t from, size_t to) {
    for (size_t t = from; t < to && t < c.samples.size(); ++t)
        if (!std::isfinite(c.samples[t])) return std::to_string(c.samples[t]) + " at " + std::to_string(t);
    return {};
}

// Every input of every signal module, one at a time, gets a burst of each
// bad value in turn, each followed by more than a second of good input;
// every output must be finite before the first burst and again from one
// sub-block after each. Streams: every audio input wobbles around its
// default and the bursts lie across a sub-block boundary. Steps: the inputs
// are constant and one changes to the bad value for one sub-block and back
// (float inputs only step).
void expect_finite_after_bursts(bool streams) {
    const uint32_t first_from = streams ? 300 : 320, first_to = streams ? 340 : 384;
    auto from = [&](size_t k) { return first_from + static_cast<uint32_t>(k) * burst_period; };
    auto to = [&](size_t k) { return first_to + static_cast<uint32_t>(k) * burst_period; };
    const auto types = signal_types();
    ASSERT_GT(types.size(), 50u);
    for (Module_Info* type : types) {
        for (int plug : burst_inputs(*type)) {
            SCOPED_TRACE(std::string(type->GetUniqueId().c_str()) + ", plug " + std::to_string(plug));
            module_under_test m(*type, sample_rate, [&](int i, float def, rig_source& s) {
                if (streams) {
                    s.stream = [=, burst = i == plug](uint32_t t) {
                        const uint32_t k = t / burst_period, in_period = t % burst_period;
                        if (burst && k < std::size(bad_values) && in_period >= first_from &&
                            in_period < first_to)
                            return bad_values[k];
                        return def + 0.2f * std::sin(static_cast<float>(t) * 0.05f);
                    };
                } else if (i == plug) {
                    for (size_t k = 0; k < std::size(bad_values); ++k) {
                        s.set_value(from(k), bad_values[k]);
                        s.set_value(to(k), def);
                    }
                }
            });
            value_source* float_source = m.float_in[static_cast<size_t>(plug)];
            if (float_source && streams) continue;
            m.build();
            for (size_t k = 0; k < std::size(bad_values); ++k) {
                m.rig.run(static_cast<int>(from(k) - m.rig.engine.now()));
                if (float_source) float_source->set(m.rig.engine.now(), bad_values[k]);
                m.rig.run(static_cast<int>(to(k) - from(k)));
                if (float_source) float_source->set(m.rig.engine.now(), m.default_of(plug));
            }
            m.rig.run(static_cast<int>(from(std::size(bad_values)) - m.rig.engine.now()));
            for (const auto& [out, c] : m.outputs) {
                EXPECT_EQ(first_bad(*c, 0, from(0)), "") << "output " << out << " before the bursts";
                for (size_t k = 0; k < std::size(bad_values); ++k)
                    EXPECT_EQ(first_bad(*c, to(k) + sub_block, from(k + 1)), "")
                        << "output " << out << " after " << bad_values[k];
            }
        }
    }
}

} // namespace

TEST(BadSamples, EveryModuleIsFiniteAgainOneSubBlockAfterABurstOnAStreamingInput) {
    expect_finite_after_bursts(true);
}

TEST(BadSamples, EveryModuleIsFiniteAgainOneSubBlockAfterAnInputStepsToABadValueAndBack) {
    expect_finite_after_bursts(false);
}

TEST(BadSamples, FiltersAndDelaysFallToExactZeroOnceTheirInputIsSilent) {
    // Noise on the signal input, then silence: streaming zeros, as a host's
    // input gives them, or a constant 0, after which the module also sleeps.
    // Every other input at its default. The longest line ("Delay2", 1 s)
    // plays out within a second, and sleeps after a second of silence. At
    // the usual rate: a slowly decaying state is what gets stuck above 0.
    constexpr uint32_t second = 44100;
    constexpr uint32_t silent_from = second / 10;
    constexpr uint32_t quiet_by = silent_from + second + sub_block;
    constexpr int length = static_cast<int>(second * 23 / 10);
    const char* types[] = {"1 Pole LP", "1 Pole HP", "All Pass", "Moog Filter",   "Parametric EQ",
                           "SV Filter", "Delay",     "Delay2",   "Feedback Delay"};
    for (const char* id : types) {
        for (bool streaming_silence : {true, false}) {
            SCOPED_TRACE(std::string(id) +
                         (streaming_silence ? ", streaming silence" : ", constant silence"));
            Module_Info* type = signal_registry().LookupModule(id);
            ASSERT_NE(type, nullptr);
            const auto noise = filter_test::noise();
            module_under_test m(*type, second, [&](int i, float, rig_source& s) {
                if (i != 0) return;
                s.stream = [noise, streaming_silence](uint32_t t) {
                    return t < silent_from ? noise(t) : 0.0f;
                };
                if (!streaming_silence) s.set_value(silent_from, 0.0f);
            });
            m.build();
            for (int done = 0; done < length; done += 512) m.rig.run(512);
            for (const auto& [out, c] : m.outputs) {
                if (m.pin_of[static_cast<size_t>(out)]->GetName() == "Delay Time Out") continue; // a constant
                size_t last = 0;
                for (size_t t = 0; t < c->samples.size(); ++t)
                    if (c->samples[t] != 0.0f) last = t;
                EXPECT_GT(last, silent_from - 100) << "output " << out << " sounded";
                EXPECT_LT(last, quiet_by) << "output " << out << ": " << c->samples[last];
            }
            if (!streaming_silence) {
                EXPECT_FALSE(m.rig.engine.IsLinked(m.module)) << "asleep";
            }
        }
    }
}
