// The text entry's DSP side: the slot's text out of "Text Out" on every
// restore and program change.

#include "modules/controls/ug_text_entry.h"

#include "control_modules_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A text input that records each text announced to it.
class text_sink : public ug_base {
public:
    ug_base* create_instance() override { return new text_sink; }
    void list_interface(InterfaceObjectArray& pins) override {
        pins.emplace_back(&text, pin_value_type::text, "Text In", DR_IN, DT_TEXT, "", "", 0, "", nullptr);
    }
    void on_plug_state_change(uint32_t time, connector*, state_type) override {
        seen.emplace_back(time, text.str());
    }
    CString text;
    std::vector<std::pair<uint32_t, std::string>> seen;
};

TEST(TextEntry, EveryRestoreAndProgramChangeSendsTheSlotText) {
    control_bench b;
    b.doc.texts[0] = "kick.wav";
    b.doc.texts[2] = "kick.wav";
    b.doc.texts[3] = "snare.wav";
    auto& entry = b.make<ug_text_entry>();
    auto* made = new text_sink;
    make_plugs(*made, b.rig.engine);
    auto& sink = b.rig.adopt(made);
    b.rig.connect(entry, ug_text_entry::pn_text_out, sink, 0);
    b.command(entry, 2); // made
    b.rig.run(64);
    ASSERT_FALSE(sink.seen.empty());
    EXPECT_EQ(sink.seen.back().second, "kick.wav");

    // A program with the same text still sends it; another sends its own.
    sink.seen.clear();
    entry.post_program_change(70, 2);
    b.rig.run(64);
    entry.post_program_change(150, 3);
    b.rig.run(64);
    const std::vector<std::pair<uint32_t, std::string>> want = {{70, "kick.wav"}, {150, "snare.wav"}};
    EXPECT_EQ(sink.seen, want);

    // An edit on the panel reaches the input in the next block.
    sink.seen.clear();
    b.doc.texts[0] = "hat.wav";
    const uint32_t t = b.rig.now();
    b.command(entry, 1);
    b.rig.run(64);
    ASSERT_EQ(sink.seen.size(), 1u);
    EXPECT_EQ(sink.seen[0].first, t);
    EXPECT_EQ(sink.seen[0].second, "hat.wav");
    EXPECT_EQ(entry.get_value_text(), "");
    EXPECT_FALSE(entry.set_controller_value(0.5f));
}

} // namespace
