// The gain test module, registered from its library, in an engine built in
// code: it renders at its gain, and its steady state allocates nothing on
// the audio thread.
#include "tests/hosting/external_module_fixture.h"
#include "tests/plugins/module_library/gain_module.h"

#include "tools/qvhost/alloc_tracker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

namespace track = qvhost::alloc_tracker;

TEST(UgPluginRender, TheGainModuleRendersAtItsGainWithoutAllocatingInSteadyState) {
    ASSERT_TRUE(track::available());
    track::prime();
    external_module_rig r(64);
    r.load("gain_module.qvm");
    ug_plugin& m = r.add(gain_module::id);
    auto& in = r.rig.stream([](uint32_t t) { return std::sin(0.01f * static_cast<float>(t)); });
    r.rig.connect(in, 0, m, gain_module::pl_signal_in);
    r.rig.set_value_text(m, gain_module::pl_gain, "0.25");
    auto& out = r.rig.capture(m, gain_module::pl_signal_out);
    out.samples.reserve(1 << 16);
    auto block = [&] {
        m.post_midi_event(r.rig.now() + 5, 0x90 | 60 << 8 | 100 << 16, m.get_plug(gain_module::pl_midi_in));
        r.rig.run(512, 64);
    };
    for (int i = 0; i < 4; ++i) block();
    ASSERT_EQ(out.samples.size(), 2048u);
    for (uint32_t t = 0; t < 2048; ++t)
        ASSERT_FLOAT_EQ(out.samples[t], 0.25f * std::sin(0.01f * static_cast<float>(t))) << t;
    EXPECT_EQ(out.last_state(), ST_RUN); // the module streams as its input does

    track::reset();
    track::arm("engine block");
    for (int i = 0; i < 20; ++i) block();
    track::disarm();
    EXPECT_EQ(track::count(), 0u);
}

} // namespace
