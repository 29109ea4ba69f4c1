// "Oscillator" rendered in a small engine: pitch, table choice and its
// crossfades, sync, phase modulation, pulse width and noise.

#include "../module_rig_fixture.h"

#include "engine/LookupTable.h"
#include "engine/ModuleRegistry.h"
#include "engine/Module_Info.h"
#include "modules/signal/oscillator_math.h"
#include "modules/signal/ug_oscillator2.h"
#include "modules/signal/ug_oscillator_pd.h"
#include "modules/signal/wavetables.h"
#include "tools/qvhost/audio_measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

using osc = ug_oscillator2;

// An enum output, for inputs a document would wire to a list control.
class enum_source : public ug_base {
public:
    ug_base* create_instance() override { return new enum_source; }
    void list_interface(InterfaceObjectArray& pins) override {
        // The pin is bound to the member below, so plug 0 carries whatever value holds.
        pins.emplace_back(&value, pin_value_type::int16, "Value", DR_OUT, DT_ENUM, "0", "", 0, "", nullptr);
    }
    // Between runs: the new value from the next sample on.
    void set(uint32_t time, int16_t v) {
        // The value has to be written before the state is sent, because the announcement tells
        // receivers that new data is there from this time on.
        value = v;
        get_plug(0)->TransmitState(time, ST_STATIC);
    }
    // Can be assigned directly before the first run; once the rig is running, set() is needed so
    // that the change is announced.
    int16_t value = 0;
};

// One oscillator with every input wired to a constant source.
struct osc_rig {
    // Has to stay the first member: the references below are initialised in declaration order, and
    // each one is created through this rig.
    module_rig rig;
    enum_source& waveform;
    osc& o;
    rig_source& pitch;
    rig_source& width;
    rig_source& sync;
    rig_source& pm;
    rig_source& depth;
    rig_capture& out;

    // Wires every input to a source at rest. The defaults are a centred pulse width, no sync, no
    // phase modulation and a depth of 0.5; tests change the sources' value or stream before the
    // first run, or call set_value between runs.
    explicit osc_rig(int16_t wave, float pitch_value = 0.5f, double rate = 44100.0)
        : rig(64, rate), waveform(rig.add(new enum_source)), o(rig.add(new osc)),
          pitch(rig.constant(pitch_value, o, osc::pn_pitch)),
          width(rig.constant(0.0f, o, osc::pn_pulse_width)), sync(rig.constant(0.0f, o, osc::pn_sync)),
          pm(rig.constant(0.0f, o, osc::pn_phase_mod)), depth(rig.constant(0.5f, o, osc::pn_pm_depth)),
          out(rig.capture(o, osc::pn_audio_out)) {
        // Nothing is running yet, so plain assignment is enough and no state has to be sent.
        waveform.value = wave;
        rig.connect(waveform, 0, o, osc::pn_waveform);
    }
    // A parameter as a document would load it, before start.
    void set(int plug, const char* text) { o.get_plug(plug)->ParseValue(text); }
    // Renders n samples and answers where they start in out.samples.
    size_t run(int n) {
        // Taken before the run because the capture appends: after run(256), a run(64) answers 256,
        // the index of its first new sample.
        const size_t first = out.samples.size();
        rig.run(n);
        return first;
    }
};

// The shared tables; the tests compare addresses inside them with the oscillator's current table,
// so this must be a reference and never a copy.
const oscillator_wavetables& tables() {
    return get_oscillator_wavetables();
}

// The inverse of the 1 V per octave scale, where 5 V is 440 Hz and a full cycle is 2^32 phase
// units. An increment of 42852281 at 44100 gives 440 Hz and so 5 V. Callers divide by ten to get a
// sample value.
double volts_for_increment(double inc, double rate = 44100.0) {
    return 5.0 + std::log2(inc * rate / 4294967296.0 / 440.0);
}

float lcg_value(uint32_t state) {
    // The low 23 bits of the state become the mantissa of a float between 1 and 2, and subtracting
    // 1.5 centres it: state 0 gives -0.5, and 0x400000 gives 0.
    const uint32_t bits = 0x3F800000u | (state & 0x7FFFFFu);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v - 1.5f;
}

} // namespace

TEST(SignalOscillator, PinsInStoredOrderAndRegistration) {
    osc o;
    InterfaceObjectArray pins;
    o.list_interface(pins);
    // The order is part of what is tested, since plugs are addressed by index.
    const struct {
        const char* name;
        int32_t direction, datatype;
        const char* default_text;
    } expected[] = {
        {"Pitch", DR_IN, DT_AUDIO, "5"},
        {"Pulse Width", DR_IN, DT_AUDIO, "5"},
        {"Waveform", DR_IN, DT_ENUM, "1"},
        {"Audio Out", DR_OUT, DT_AUDIO, "0"},
        {"Sync", DR_IN, DT_AUDIO, "0"},
        {"Phase Mod", DR_IN, DT_AUDIO, "0"},
        {"Freq Scale", DR_PARAMETER, DT_ENUM, "0"},
        {"PM Depth", DR_IN, DT_AUDIO, "5"},
        {"Smooth Peaks (Gibbs Effect)", DR_PARAMETER, DT_BOOL, "1"},
        {"Sync X-Fade (Anti Alias)", DR_PARAMETER, DT_BOOL, "1"},
    };
    ASSERT_EQ(pins.size(), std::size(expected));
    for (size_t i = 0; i < pins.size(); ++i) {
        EXPECT_EQ(pins[i].GetName(), CString(expected[i].name)) << i;
        EXPECT_EQ(pins[i].GetDirection(), expected[i].direction) << i;
        EXPECT_EQ(pins[i].GetDatatype(), expected[i].datatype) << i;
        EXPECT_EQ(pins[i].GetDefault(), CString(expected[i].default_text)) << i;
    }
    // The position in this text is the stored number of a waveform, so Sine is 0 and White Noise
    // is 5.
    EXPECT_EQ(pins[2].GetRangeText(), CString("Sine, Saw, Ramp, Triangle, Pulse,White Noise,Pink Noise"));

    for (const char* id : {"Oscillator", "Phase Dist Osc"}) {
        Module_Info* type = ModuleRegistry::Instance().LookupModule(id);
        ASSERT_NE(type, nullptr) << id;
        // CreateDspObject hands over a raw pointer; the unique_ptr deletes the module after the
        // checks.
        std::unique_ptr<ug_base> made(type->CreateDspObject());
        ASSERT_NE(made, nullptr) << id;
        if (CString(id) == "Oscillator")
            EXPECT_NE(dynamic_cast<osc*>(made.get()), nullptr);
        else
            EXPECT_NE(dynamic_cast<ug_oscillator_pd*>(made.get()), nullptr);
        EXPECT_EQ(type->GetPinList().size(), CString(id) == "Oscillator" ? 10u : 6u) << id;
    }
}

TEST(SignalOscillator, RenderedPitchWithinACent) {
    // Pitches are a tenth of the voltage: 0.6 is 6 V, one octave above 440 Hz, and 0.42 is 4.2 V,
    // 0.8 of an octave below. The last case uses the linear scale, where 1 V is 1000 Hz.
    const struct {
        int16_t wave;
        float pitch;
        const char* freq_scale;
        double hz;
    } cases[] = {
        {osc::wf_saw, 0.5f, "0", 440.0},       {osc::wf_saw, 0.6f, "0", 880.0},
        {osc::wf_sine, 0.5f, "0", 440.0},      {osc::wf_triangle, 0.3f, "0", 110.0},
        {osc::wf_ramp, 0.75f, "0", 2489.0157}, {osc::wf_pulse, 0.42f, "0", 440.0 * std::exp2(-0.8)},
        {osc::wf_saw, 0.1f, "1", 1000.0}, // 1 V/kHz
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        osc_rig r(c.wave, c.pitch);
        // The scale has to be set before the first run, as a parameter loaded with a document
        // would be.
        r.set(osc::pn_freq_scale, c.freq_scale);
        r.run(44100 + 2048);
        // Leaves out the first 2048 samples and measures exactly one second.
        const std::span<const float> steady(r.out.samples.data() + 2048, 44100);
        const double hz = qvhost::measure_pitch(steady, 44100.0, 50.0, 5000.0);
        EXPECT_NEAR(qvhost::cents_between(hz, c.hz), 0.0, 1.0) << hz;
        // Higher pitches play tables with fewer harmonics, lower peaks.
        EXPECT_GT(qvhost::peak_level(steady), 0.4);
        EXPECT_LT(qvhost::peak_level(steady), 0.56);
    }
}

TEST(SignalOscillator, SawKeepsItsTableWithinTheBoundsAndCrossfadesBeyondThem) {
    osc_rig r(osc::wf_saw);
    r.run(256);
    const wavetable_set& saw = tables().saw_tables_smooth;
    // 440 x 2^32 / 44100, rounded down.
    EXPECT_EQ(r.o.get_increment(), 42852281u);
    EXPECT_EQ(r.o.get_current_table(), &saw[6]); // 36 harmonics
    EXPECT_EQ(r.o.get_table_fade_left(), 0);

    // Hysteresis: up past the upper bound moves on, back down a little
    // does not return until the next table's lower bound.
    const struct {
        // Table 6 holds from 35500000 to 53000000. 53300000 moves on to table 7, which then stays
        // at 52000000 although table 6 would still play that pitch; 49000000 goes back to 6, and
        // 35000000 drops to 5.
        double inc;
        int table;
    } steps[] = {{53000000, 6}, {35500000, 6}, {53300000, 7}, {52000000, 7}, {49000000, 6}, {35000000, 5}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.inc);
        r.pitch.set_value(r.rig.now(), static_cast<float>(volts_for_increment(s.inc) / 10));
        r.run(64);
        EXPECT_EQ(r.o.get_current_table(), &saw[static_cast<size_t>(s.table)]);
        // A change of table starts a crossfade, and 64 samples must be enough to finish it.
        EXPECT_EQ(r.o.get_table_fade_left(), 0);
    }
}

TEST(SignalOscillator, SilentAboveTheFundamentalTableAndBackThroughA20SampleFade) {
    osc_rig r(osc::wf_saw, 1.7f); // 17 V: the largest increment
    r.run(256);
    // 17 V would be far above the sample rate, so the increment is held at the largest 32-bit
    // value and must not wrap to some lower pitch.
    EXPECT_EQ(r.o.get_increment(), 0xFFFFFFFFu);
    EXPECT_EQ(r.o.get_current_table(), &tables().silent_table);
    for (size_t i = 128; i < 256; ++i) ASSERT_EQ(r.out.samples[i], 0.0f) << i;

    const uint32_t inc = 1500000000u; // 0.35 of the rate
    r.pitch.set_value(r.rig.now(), static_cast<float>(volts_for_increment(inc) / 10));
    // Read between the runs, this is the phase of the next sample to be rendered, so it must be
    // taken before run() moves it on.
    const uint32_t phase = r.o.get_phase();
    const size_t first = r.run(64);
    const Uwavetable& fundamental = tables().saw_tables_smooth.back();
    ASSERT_EQ(r.o.get_current_table(), &fundamental);
    // The float pitch cannot hit the wanted increment exactly, so the real one is read back; even
    // a small error would add up over 40 samples.
    const uint32_t step = r.o.get_increment();
    ASSERT_NEAR(step, inc, inc * 1e-6);
    for (int i = 0; i < 40; ++i) {
        // The multiplication and the sum wrap at 2^32, which is exactly one cycle.
        const float full = read_wavetable(fundamental.data, phase + static_cast<uint32_t>(i) * step);
        // The first sample already has 1/21 of the new table, the twentieth has 20/21 and the next
        // one all of it. The silent table adds nothing, so the weight alone describes the fade.
        const float weight = i < 20 ? static_cast<float>(i + 1) / 21.0f : 1.0f;
        EXPECT_NEAR(r.out.samples[first + static_cast<size_t>(i)], weight * full, 2e-6) << i;
    }
}

TEST(SignalOscillator, WaveformChangeCrossfadesFromTheRichestTableOver20Samples) {
    osc_rig r(osc::wf_sine);
    r.run(256);
    const uint32_t phase = r.o.get_phase();
    r.waveform.set(r.rig.now(), osc::wf_saw);
    const size_t first = r.run(64);
    const wavetable_set& saw = tables().saw_tables_smooth;
    ASSERT_EQ(r.o.get_current_table(), &saw[6]);
    for (int i = 0; i < 40; ++i) {
        // The pitch does not change with the waveform, so the phase runs on with the same
        // increment through the switch.
        const uint32_t p = phase + static_cast<uint32_t>(i) * 42852281u;
        const float fitting = read_wavetable(saw[6].data, p);
        // The fade starts from the saw's own first table, not from the sine that was playing, so
        // the old waveform has no part in the expected values.
        const float richest = read_wavetable(saw[0].data, p);
        // The share of the richest table falls from 20/21 to 1/21 and is zero from the
        // twenty-first sample on.
        const float x = i < 20 ? 1.0f - static_cast<float>(i + 1) / 21.0f : 0.0f;
        EXPECT_NEAR(r.out.samples[first + static_cast<size_t>(i)], (1 - x) * fitting + x * richest, 2e-6)
            << i;
    }
}

TEST(SignalOscillator, SyncEdgePlacesThePhaseAtTheFractionSinceTheCrossing) {
    const uint32_t inc = 42852281u;
    const Uwavetable& sine = tables().sine_tables.front();
    // Time 640 is the first sample of a 64-sample block and 650 lies inside one, so the edge is
    // tried both at a block boundary and in the middle.
    const struct {
        uint32_t edge;   // time of the first sample above 0
        bool xfade;      // "Sync X-Fade (Anti Alias)"
        float pm, depth; // modulation offset subtracted from the new phase
    } cases[] = {{650, false, 0, 0},
                 {640, false, 0, 0},
                 {650, false, 0.1f, 0.5f},
                 {650, true, 0, 0},
                 {640, true, 0.1f, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.edge << " " << c.xfade << " " << c.pm);
        osc_rig r(osc::wf_sine);
        r.set(osc::pn_sync_xfade, c.xfade ? "1" : "0");
        r.pm.value = c.pm;
        r.depth.value = c.depth;
        // The step from -0.1 to 0.3 crosses zero after a quarter of the sample interval, so three
        // quarters of a sample have passed at the edge.
        r.sync.stream = [edge = c.edge](uint32_t t) { return t < edge ? -0.1f : 0.3f; };
        r.run(640);
        // The free phase at the edge; the modulation offset is already in it.
        const uint32_t free_phase = r.o.get_phase() + (c.edge - 640) * inc;
        const size_t first = r.run(64) + (c.edge - 640);
        const uint32_t pm_offset = cycles_to_phase(c.pm * c.depth);
        // The new phase is the increment times the fraction since the crossing, 0.3 / 0.4 = 0.75,
        // less the modulation offset, which for 0.1 x 0.5 is 0.05 of a cycle.
        const uint32_t reset = static_cast<uint32_t>(inc * (0.3 / (0.3 - -0.1f))) - pm_offset;
        // Compares the result with the plain 0.75; a small difference is allowed because -0.1f is
        // not exactly -0.1.
        EXPECT_NEAR(static_cast<double>(static_cast<uint32_t>(inc * 0.75) - pm_offset), reset, 64.0);
        for (int i = 0; i < 8; ++i) {
            const float fresh = read_wavetable(sine.data, reset + static_cast<uint32_t>(i) * inc);
            const float old = read_wavetable(sine.data, free_phase + static_cast<uint32_t>(i) * inc);
            // With the crossfade on, the old phase keeps 0.8, 0.6, 0.4 and 0.2 of the first four
            // samples; without it the new phase plays at once.
            const float x = c.xfade && i < 4 ? 0.8f - 0.2f * static_cast<float>(i) : 0.0f;
            EXPECT_NEAR(r.out.samples[first + static_cast<size_t>(i)], (1 - x) * fresh + x * old, 2e-6) << i;
        }
    }
}

TEST(SignalOscillator, PhaseModulationOffsetsWrapModuloACycle) {
    const Uwavetable& sine = tables().sine_tables.front();
    // Just the fraction of pm x depth counts: 3 x 2.5 = 7.5 cycles shifts by 0.5, and -0.75 equals
    // 0.25. The last product is too large for a float and is expected to act as no shift at all.
    const struct {
        float pm, depth;
        double cycles; // subtracted from the phase
    } cases[] = {{0.25f, 1.0f, 0.25},  {0.5f, 1.0f, 0.5}, {1.0f, 1.0f, 0.0},
                 {-0.75f, 1.0f, 0.25}, {3.0f, 2.5f, 0.5}, {1e30f, 1e10f, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pm << " x " << c.depth);
        osc_rig r(osc::wf_sine);
        r.pm.value = c.pm;
        r.depth.value = c.depth;
        r.run(128);
        // The listed cycles are all below 1, so the conversion to 32 bits stays in range.
        const uint32_t shift = static_cast<uint32_t>(c.cycles * 4294967296.0);
        for (uint32_t n = 0; n < 128; ++n)
            ASSERT_NEAR(r.out.samples[n], read_wavetable(sine.data, n * 42852281u - shift), 2e-6) << n;
    }
}

TEST(SignalOscillator, FourPhaseTableReadEqualsTheSingleReadBitForBit) {
    // The fixed-pitch kernels read four phases per step; every lane must
    // give exactly what the one-phase read gives, at the table's ends too.
    const float* t = tables().saw_tables_smooth.front().data;
    // Twelve phases, read in three groups of four. They include both ends of the cycle and the
    // values next to 0x00800000 and 0xFF800000, where a slip in index or fraction would show.
    const uint32_t phases[] = {0u,          1u,          0x007FFFFFu, 0x00800000u, 0x3FFFFFFFu, 0x80000000u,
                               0xFF7FFFFFu, 0xFF800000u, 0xFFFFFFFEu, 0xFFFFFFFFu, 123456789u,  0xDEADBEEFu};
    for (size_t k = 0; k + 4 <= std::size(phases); k += 4) {
        // setr puts its first argument in lane 0, so got[j] belongs to phases[k + j]. The casts
        // keep the 32 bits as they are.
        const __m128i p = _mm_setr_epi32(static_cast<int>(phases[k]), static_cast<int>(phases[k + 1]),
                                         static_cast<int>(phases[k + 2]), static_cast<int>(phases[k + 3]));
        float got[4];
        _mm_storeu_ps(got, read_wavetable4(t, p));
        for (size_t j = 0; j < 4; ++j) {
            const float want = read_wavetable(t, phases[k + j]);
            // Comparing the bytes is stricter than ==, which would take -0 and +0 for equal.
            EXPECT_EQ(std::memcmp(&got[j], &want, sizeof want), 0) << std::hex << phases[k + j];
        }
    }
}

TEST(SignalOscillator, StreamingInputsPlayLikeStaticOnes) {
    // Every kernel: each waveform with each combination of streaming pitch,
    // phase modulation and pulse width, fed constants, against the static
    // kernel.
    const float pitch = 0.43f, pm = 0.1f, depth = 0.6f, width = 0.3f;
    for (int16_t wave : {osc::wf_sine, osc::wf_saw, osc::wf_ramp, osc::wf_triangle, osc::wf_pulse}) {
        // Rendered with every input at rest; the streaming versions below must match it.
        osc_rig reference(wave, pitch);
        reference.pm.value = pm;
        reference.depth.value = depth;
        reference.width.value = width;
        reference.run(512);
        // Each bit makes one input stream: 1 the pitch, 2 the phase modulation, 4 the pulse width.
        // Zero is left out because it would be the reference again.
        for (int streams = 1; streams < 8; ++streams) {
            SCOPED_TRACE(testing::Message() << "waveform " << wave << " streams " << streams);
            osc_rig r(wave, pitch);
            r.depth.value = depth;
            r.pm.value = pm;
            r.width.value = width;
            // The generator gives the same value as the constant, so the samples may differ by
            // rounding but not by timing or phase.
            if (streams & 1) r.pitch.stream = [=](uint32_t) { return pitch; };
            if (streams & 2) r.pm.stream = [=](uint32_t) { return pm; };
            if (streams & 4) r.width.stream = [=](uint32_t) { return width; };
            r.run(512);
            for (size_t n = 0; n < 512; ++n)
                ASSERT_NEAR(r.out.samples[n], reference.out.samples[n], 1e-6) << n;
        }
    }
}

TEST(SignalOscillator, PulseWidthSetsTheDutyCycle) {
    const struct {
        float width;
        double positive; // part of the cycle above 0
    } cases[] = {{0.0f, 0.5}, {0.5f, 0.25}, {-0.5f, 0.75}, {0.99f, 0.005}};
    // The positive part is (1 - width) / 2: a width of 0.5 gives 0.25, and -0.5 gives 0.75.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        osc_rig r(osc::wf_pulse, 0.2f); // 2 V: 55 Hz, 801.8 samples a cycle
        r.width.value = c.width;
        // 8019 samples are ten cycles at 55 Hz; a span with a partial cycle would distort the
        // measured share.
        r.run(1024 + 8019);
        const std::span<const float> steady(r.out.samples.data() + 1024, 8019);
        const auto [low, high] = std::minmax_element(steady.begin(), steady.end());
        EXPECT_NEAR(*high - *low, 1.0, 0.12); // about 10 V peak to peak
        // The threshold lies halfway between the extremes, so a constant offset in the pulse does
        // not change the count.
        const float middle = (*high + *low) / 2;
        int above = 0;
        for (float v : steady) above += v > middle;
        EXPECT_NEAR(above / 8019.0, c.positive, 0.004);
    }
    // 0 V is a square of +-5 V: high in the first half of the cycle.
    osc_rig square(osc::wf_pulse, 0.2f);
    square.run(2400);
    // 1804 / 801.8 is 2.25 cycles, the middle of the high half; 2205 is 2.75 cycles, the middle of
    // the low half.
    EXPECT_NEAR(square.out.samples[1804], 0.5f, 0.02f); // 2.25 cycles
    EXPECT_NEAR(square.out.samples[2205], -0.5f, 0.02f);
    // Widths are held within 0.99 either way.
    for (float width : {5.0f, -5.0f}) {
        osc_rig held(osc::wf_pulse, 0.2f), limit(osc::wf_pulse, 0.2f);
        held.width.value = width;
        limit.width.value = width > 0 ? 0.99f : -0.99f;
        held.run(256);
        limit.run(256);
        // Exact equality works here because a clamped width must lead to the very same computation
        // as the limit itself.
        EXPECT_EQ(held.out.samples, limit.out.samples) << width;
    }
}

TEST(SignalOscillator, WhiteNoiseStartsFromStateZeroAndIsSharedWithinAnInstance) {
    module_rig rig;
    // The return type is spelled out because plain deduction would return a copy of the capture,
    // which would never see the samples of the later run.
    auto make = [&rig]() -> rig_capture& {
        osc& o = rig.add(new osc);
        o.get_plug(osc::pn_waveform)->ParseValue("5");
        for (int p : {osc::pn_pitch, osc::pn_pulse_width, osc::pn_sync, osc::pn_phase_mod, osc::pn_pm_depth})
            rig.constant(0.0f, o, p);
        return rig.capture(o, osc::pn_audio_out);
    };
    rig_capture& a = make();
    rig_capture& b = make();
    rig.run(128);
    EXPECT_NEAR(a.samples[0], 0.3668, 1e-4);
    // a draws 64 values in each sub-block, then b the next 64.
    uint32_t state = 0;
    // The loops follow the order of drawing: a takes values 1 to 64, b 65 to 128, then a goes on
    // with 129. The state runs through all of them without a restart.
    for (int block = 0; block < 2; ++block)
        for (rig_capture* c : {&a, &b})
            for (int i = 0; i < 64; ++i) {
                // The step works modulo 2^32 through unsigned overflow, so the state must stay a
                // uint32_t.
                state = state * 1664525u + 1013904223u;
                ASSERT_EQ(c->samples[static_cast<size_t>(block * 64 + i)], lcg_value(state));
            }

    osc_rig other(osc::wf_white_noise); // another instance starts afresh
    other.run(1);
    // From state 0 the first step leaves just the added constant, so this is the first value of a
    // fresh sequence.
    EXPECT_EQ(other.out.samples[0], lcg_value(1013904223u));
}

TEST(SignalOscillator, PinkNoiseLosesTheHighs) {
    // Energy of the differences between neighbouring samples over the energy of the signal.
    // Independent samples give about 2, since the two energies add up; the more slowly a signal
    // moves, the nearer it comes to 0.
    auto high_to_total = [](const std::vector<float>& s) {
        double diff = 0, total = 0;
        for (size_t n = 1; n < s.size(); ++n) {
            diff += (s[n] - s[n - 1]) * (s[n] - s[n - 1]);
            total += s[n] * s[n];
        }
        return diff / total;
    };
    osc_rig white(osc::wf_white_noise), pink(osc::wf_pink_noise);
    white.run(8192);
    pink.run(8192);
    EXPECT_NEAR(high_to_total(white.out.samples), 2.0, 0.1);
    EXPECT_LT(high_to_total(pink.out.samples), 0.5);
    EXPECT_LT(qvhost::peak_level(pink.out.samples), 1.0);
}

TEST(SignalOscillator, OutOfRangeValuesFromAPatch) {
    // A waveform past the list plays its last entry, one below it the first;
    // a pitch that is not a number plays as 0 V.
    osc_rig past(9);
    // Entry 6 is the last in the list, so 9 must play as pink noise, sample for sample.
    past.run(64);
    osc_rig pink(osc::wf_pink_noise);
    pink.run(64);
    EXPECT_EQ(past.out.samples, pink.out.samples);

    osc_rig below(-3, std::numeric_limits<float>::quiet_NaN());
    below.run(64);
    osc_rig zero_volts(osc::wf_sine, 0.0f);
    zero_volts.run(64);
    EXPECT_EQ(below.o.get_increment(), zero_volts.o.get_increment());
    EXPECT_EQ(below.o.get_current_table(), &tables().sine_tables.front());
    // NaN is not equal to itself, so this also fails if the invalid pitch gets through to the
    // output.
    EXPECT_EQ(below.out.samples, zero_volts.out.samples);
}

TEST(SignalOscillator, EachInstanceKeepsThePitchLookupOfItsOwnRate) {
    osc_rig a(osc::wf_saw);
    a.run(256);
    osc_rig b(osc::wf_saw, 0.5f, 48000.0);
    b.run(256);
    // 3520 Hz is 440 Hz three octaves up. The expected value is rounded there and then shifted
    // down by three bits, so the order of the two steps matters for the last digit.
    EXPECT_EQ(b.o.get_increment(), static_cast<uint32_t>(std::round(3520.0 * 4294967296.0 / 48000.0)) >> 3);
    // a goes on as one that never saw another rate.
    osc_rig alone(osc::wf_saw);
    alone.run(512);
    // This second half is rendered after b has run at 48000, so a lookup shared between rates
    // would change a's pitch here and break the match with the uninterrupted 512 samples.
    a.run(256);
    EXPECT_EQ(a.o.get_increment(), 42852281u);
    EXPECT_EQ(a.out.samples, alone.out.samples);
}
