// An external module in a container of four voices: each voice's instance
// comes from the module's type, and the module walks from any of them to
// the original and along the clones.
#include "tests/engine/container_fixture.h"
#include "tests/hosting/external_module_fixture.h"
#include "tests/plugins/module_library/probe_module.h"

#include "engine/Voice.h"
#include "engine/connector.h"
#include "engine/voice_links.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Holds for the original and its clones alike, since all are made by the same library as newer
// instances.
probe::log& log_of(const ug_plugin& m) {
    return external_module_rig::record_of<probe::newer_instance>(m).log;
}

// Starts a voice per note; one audio output.
class voice_source : public ug_base, public voice_note_source {
public:
    voice_source() { flags |= UGF_POLYPHONIC | UGF_NEVER_SUSPEND; }
    ug_base* create_instance() override { return new voice_source; }
    void list_interface(InterfaceObjectArray& pins) override {
        pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "",
                          &out_);
    }
    // Together with as_note_source this presents the object to its container as the source of the
    // voices. The two empty overrides below suffice because the test plays no notes.
    bool allocates_voices_per_note() override { return true; }
    voice_note_source* as_note_source() override { return this; }
    void assign_voice_numbers() override {}
    void add_envelope(ug_base*) override {}

private:
    float* out_ = nullptr;
};

TEST(UgPluginVoices, ClonesComeFromTheTypeAndWalkToTheOriginalAndAlongTheClones) {
    external_module_rig r;
    r.load("probe.qvm");
    container_rig c(32);
    ug_container* synth = c.add_container();
    synth->polyphony = 4;
    auto* source = c.add<voice_source>(synth);
    // Two rigs share the work: r loads the library and supplies the type, while the module itself
    // is made for the engine of c.
    ug_plugin& original = r.make("probe.module", &c.engine);
    synth->add_module(&original);
    connect_plugs(source->get_plug(0), original.get_plug(probe::pn_in));
    c.build();

    ASSERT_EQ(synth->voice_count(), 4);
    // Keyed by the instance's address, because that is what the host hands to a module; the map
    // leads from there back to the engine object.
    std::map<void*, ug_plugin*> by_record;
    for (int v = 0; v < 4; ++v)
        for (ug_base* m : synth->GetVoice(v)->modules)
            if (auto* p = dynamic_cast<ug_plugin*>(m)) {
                // The original sits in voice 0 and nowhere else; the other three voices hold
                // clones.
                EXPECT_EQ(v == 0, p == &original) << v;
                ASSERT_NE(p->instance().record, nullptr) << v; // made by the library
                EXPECT_EQ(p->type_entry(), original.type_entry()) << v;
                EXPECT_EQ(log_of(*p).opened, 1) << v;
                by_record[p->instance().record] = p;
            }
    // Four different keys mean that no two voices share an instance.
    ASSERT_EQ(by_record.size(), 4u);

    for (const auto& [record, p] : by_record) {
        void* found = nullptr;
        // Asked of the original too, which has to get its own record back.
        EXPECT_EQ(probe_call(*p, QVM_HOST_ORIGINAL, 0, 0, &found), 1);
        EXPECT_EQ(found, original.instance().record);
    }
    std::set<void*> walked{original.instance().record};
    ug_plugin* at = &original;
    // With three clones, the fourth step is the one that finds no next. The limit also ends the
    // loop if the chain were to run in a circle.
    for (int step = 0; step < 4 && at; ++step) {
        // Starts as a non-null address, so the null at the end of the chain must have been written
        // by the host.
        void* next = at;
        EXPECT_EQ(probe_call(*at, QVM_HOST_NEXT_CLONE, 0, 0, &next), 1);
        if (next) walked.insert(next);
        // at() throws on an address that belongs to none of the four voices.
        at = next ? by_record.at(next) : nullptr;
    }
    EXPECT_EQ(at, nullptr); // the last clone has no next
    EXPECT_EQ(walked.size(), 4u);
}

} // namespace
