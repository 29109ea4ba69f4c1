// The drawn wave shaper in a patch, through the plug-in's entry point: one
// the patch tool writes without a shape and one stored with an empty shape
// both start as the identity.
#include "tests/shell/patch_library_fixture.h"

#include "tools/qvhost/host_context.h"
#include "tools/qvhost/plugin_instance.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CorvaluneWaveShaper, ANewShaperAndAnEmptyShapePassTheirInput) {
    patch_library lib("Shapers", R"({"document": {"unique_id": "QvWs"},
      "patch": {"modules": [{"id": "top", "type": "Container", "title": "Shapers",
        "modules": [{"id": "new", "type": "WaveShaper", "title": "New"},
                    {"id": "empty", "type": "WaveShaper", "title": "Empty", "values": {"shape": ""}}],
        "wires": [{"from": ["io", "In Left"], "to": ["new", "Signal In"]},
                  {"from": ["new", "Signal Out"], "to": ["io", "Out Left"]},
                  {"from": ["io", "In Right"], "to": ["empty", "Signal In"]},
                  {"from": ["empty", "Signal Out"], "to": ["io", "Out Right"]}]}]}})");
    qvhost::host_context host;
    qvhost::plugin_instance p(lib.path, host);
    p.open();
    p.set_sample_rate(44100);
    p.set_block_size(256);
    p.resume();
    std::vector<float> in(256), out_l(256), out_r(256);
    for (int i = 0; i < 256; ++i) in[i] = 0.003f * static_cast<float>(i) - 0.4f; // -4 V .. +3.65 V
    float* ins[] = {in.data(), in.data()};
    float* outs[] = {out_l.data(), out_r.data()};
    for (int block = 0; block < 3; ++block) p.effect()->processReplacing(p.effect(), ins, outs, 256);
    // The drawn identity holds within 16 mV.
    for (int i = 0; i < 256; i += 5) {
        EXPECT_NEAR(out_l[i], in[i], 0.0016f) << i;
        EXPECT_NEAR(out_r[i], in[i], 0.0016f) << i;
    }
}
