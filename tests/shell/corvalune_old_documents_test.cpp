// Patches written by older versions of the format, played through the
// plug-in's entry point: a copy of the library with the real module set
// reads each from the ".dat" beside it.
#include "tests/shell/patch_library_fixture.h"

#include "framework/message_box.h"
#include "tools/qvhost/commands.h"
#include "tools/qvhost/host_context.h"
#include "tools/qvhost/plugin_instance.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// An effect whose left channel runs through an inverter into a container
// holding another (so it comes out as it went in) and whose right channel
// runs through one inverter. Modules are written last first, so the wire
// into the inner container is met before the container itself. right_class
// is the class the right inverter is stored as.
std::string inverters(int version, const std::string& right_class = "CUG") {
    return "{\"version\": " + std::to_string(version) + R"(, "document": {"unique_id": "QvIv"},
      "patch": {"modules": [{"id": "top", "type": "Container", "title": "Inverters",
        "modules": [
          {"id": "inner", "type": "Container", "title": "Inner",
           "modules": [{"id": "inv", "type": "Inverter", "title": "Inner Inverter"}],
           "wires": [{"from": ["io", "In"], "to": ["inv", "Signal in"]},
                     {"from": ["inv", "Signal Out"], "to": ["io", "Out"]}]},
          {"id": "left", "type": "Inverter", "title": "Left"},
          {"id": "right", "type": "Inverter", "title": "Right", "class": ")" +
           right_class + R"("}],
        "wires": [{"from": ["io", "In Left"], "to": ["left", "Signal in"]},
                  {"from": ["left", "Signal Out"], "to": ["inner", "In"]},
                  {"from": ["inner", "Out"], "to": ["io", "Out Left"]},
                  {"from": ["io", "In Right"], "to": ["right", "Signal in"]},
                  {"from": ["right", "Signal Out"], "to": ["io", "Out Right"]}]}]}})";
}

} // namespace

TEST(CorvaluneOldDocuments, OldVersionsAndModulesWithProgramsLoadAndPlay) {
    struct row {
        int version;
        const char* right_class;
    } rows[] = {{57, "CUG"}, {58, "CUG"}, {59, "CUG"}, {110000, "CUG_with_patches"}};
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.version) + " " + r.right_class);
        qv::scoped_capture boxes;
        patch_library lib("Inverters", inverters(r.version, r.right_class));
        qvhost::host_context host;
        qvhost::plugin_instance p(lib.path, host);
        EXPECT_EQ(boxes.sink.count(), 0u) << boxes.sink.last_text();
        ASSERT_EQ(p.effect()->numInputs, 2);
        ASSERT_EQ(p.effect()->numOutputs, 2);
        p.open();
        p.set_sample_rate(44100);
        p.set_block_size(256);
        p.resume();
        std::vector<float> in_l(256), in_r(256), out_l(256), out_r(256);
        for (int i = 0; i < 256; ++i) {
            in_l[i] = 0.001f * static_cast<float>(i) - 0.1f;
            in_r[i] = 0.25f - 0.0005f * static_cast<float>(i);
        }
        float* ins[] = {in_l.data(), in_r.data()};
        float* outs[] = {out_l.data(), out_r.data()};
        for (int block = 0; block < 3; ++block) p.effect()->processReplacing(p.effect(), ins, outs, 256);
        for (int i = 0; i < 256; i += 17) {
            EXPECT_FLOAT_EQ(out_l[i], in_l[i]) << i;
            EXPECT_FLOAT_EQ(out_r[i], -in_r[i]) << i;
        }
    }
}

// A version 9 document keeps its panel box among plain objects; the loader
// turns it into a panel group (drawn as the panel tests show). Such early
// documents store no panel size, so the editor opens empty.
TEST(CorvaluneOldDocuments, AVersion9PatchWithAnOldPanelBoxLoadsRunsAndOpensItsEditor) {
    patch_library lib("Boxed", R"({"version": 9, "document": {"root": {"class": "CContainer", "title": "Main",
        "children": [{"class": "CContainer", "title": "Panel", "children": [
          {"class": "CPanelBox", "rect": [20, 20, 140, 100], "caption": "Knobs"}]}]}}})");
    {
        qvhost::host_context host;
        qvhost::plugin_instance p(lib.path, host);
        EXPECT_EQ(p.effect()->numOutputs, 0);
        p.open();
        p.set_sample_rate(44100);
        p.set_block_size(256);
        p.resume();
        for (int block = 0; block < 3; ++block) p.effect()->processReplacing(p.effect(), nullptr, nullptr, 256);
        p.suspend();
    }
    std::ostringstream out, err;
    const std::string png = lib.folder.file("editor.png");
    EXPECT_EQ(qvhost::run_qvhost({"editor", lib.path, "--size", "200x150", "--png", png}, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("editor 1 x 1"), std::string::npos) << out.str();
}
