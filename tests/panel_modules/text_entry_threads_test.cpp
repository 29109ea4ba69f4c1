// Text edits on the UI thread while the engine reads the texts on the audio
// thread: every read is a text that was written whole, the engine's output
// ends on the last edit, and the sanitizer sees no race.

#include "panel_modules/Ctl_Text.h"

#include "engine/connector.h"
#include "modules/controls/ug_text_entry.h"

#include "tests/panel_modules/control_docs_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

using namespace panel_test;

namespace {

// Sets one thread writing texts against another reading them, and checks each text read against
// the short list of texts that may occur. The first test reads the control's slots directly; the
// second runs the engine and lets a sink module at the end of a wire do the checking. Both stop
// the reader through an atomic flag and join it before looking at the results.
const char* const texts[] = {"", "a", "kick.wav", "a much longer name that needs a buffer of its own.wav"};

// A mixture of two texts matches no entry and counts as torn. "last.wav" is kept out of the array
// so that the loops cannot produce it and its arrival marks the final edit.
bool is_written(const CString& t) {
    if (t == "last.wav") return true;
    for (const char* w : texts)
        if (t == w) return true;
    return false;
}

class text_sink : public ug_base {
public:
    ug_base* create_instance() override { return new text_sink; }
    void list_interface(InterfaceObjectArray& pins) override {
        pins.emplace_back(&text, pin_value_type::text, "Text In", DR_IN, DT_TEXT, "", "", 0, "", nullptr);
    }
    void on_plug_state_change(uint32_t, connector*, state_type) override {
        if (!is_written(text)) ++torn;
        ++heard;
    }
    CString text;
    // Plain integers are enough: the test reads them after the audio thread has been joined.
    int torn = 0;
    int heard = 0;
};

TEST(PanelTextThreads, TheEngineReadsWholeTextsWhileTheUiEdits) {
    doc_rig d;
    auto* t = dynamic_cast<Ctl_Text*>(d.add("Text Entry"));
    ASSERT_NE(t, nullptr);
    dsp_control_slots* slots = t->GetControlSlots();
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread audio([&] {
        while (!done.load())
            for (int slot : {-1, 0, 1})
                if (!is_written(slots->GetSlotText(slot))) torn.fetch_add(1);
    });
    for (int i = 0; i < 5000; ++i) {
        // Slot 0 gets the texts at 0 and 2 and slot 1 those at 1 and 3, so slot 1 keeps changing
        // between one letter and the long name.
        t->SetSlotText(i % 2, texts[i % 4]);
        // 61 is odd, so successive hits at 0, 61 and 122 alternate between programs 0 and 1 while
        // slot -1 is being read.
        if (i % 61 == 0) d.box.SetCurrentPatch(i % 2);
    }
    done.store(true);
    // Between starting the thread and this join there must be no ASSERT: returning with a joinable
    // thread ends the process.
    audio.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST(PanelTextThreads, EditsDuringRendersReachTheWiredInput) {
    doc_rig d;
    auto* t = dynamic_cast<Ctl_Text*>(d.add("Text Entry"));
    auto* entry = dynamic_cast<ug_text_entry*>(d.build(t));
    ASSERT_NE(entry, nullptr);
    auto* sink = d.rig.add<text_sink>();
    connect_plugs(entry->get_plug(ug_text_entry::pn_text_out), sink->get_plug(0));
    d.rig.build();
    d.rig.engine.SetRunning(true);
    d.rig.engine.SetAudioAlive(true);

    std::atomic<bool> done{false};
    std::thread audio([&] {
        while (!done.load()) d.rig.run(16);
    });
    for (int i = 0; i < 2000; ++i) t->SetSlotText(-1, texts[i % 4]);
    t->SetSlotText(-1, "last.wav");
    done.store(true);
    audio.join();
    // The audio thread may have stopped before it saw the last edit, so one more run on this
    // thread delivers it.
    d.rig.run(16);
    EXPECT_EQ(sink->torn, 0);
    // Without at least one text heard, a torn count of 0 would prove nothing.
    EXPECT_GT(sink->heard, 0);
    EXPECT_EQ(sink->text, "last.wav");
    d.rig.engine.SetRunning(false);
}

} // namespace
