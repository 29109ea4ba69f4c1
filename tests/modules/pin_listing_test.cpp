// A voice clone lists its pins without texts; what it makes its plugs from
// (variables, buffers, kinds, flags) must be what the full listing gives, for
// every module the library binds.

#include "engine/ModuleRegistry.h"
#include "engine/pin_list.h"
#include "engine/ug_base.h"
#include "modules/controls/controls_bindings.h"
#include "modules/files/files_bindings.h"
#include "modules/meters/meters_bindings.h"
#include "modules/midi/midi_bindings.h"
#include "modules/sequencers/sequencers_bindings.h"
#include "modules/signal/signal_bindings.h"
#include "modules/soundfont/soundfont_bindings.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Built on the first call and shared by the tests after that; the static owns the registry, so the
// reference stays valid between tests.
const ModuleRegistry& bound_registry() {
    static const std::unique_ptr<ModuleRegistry> r = [] {
        auto reg = std::make_unique<ModuleRegistry>();
        register_builtin_modules(*reg);
        bind_signal_modules(*reg);
        bind_midi_modules(*reg);
        bind_soundfont_modules(*reg);
        bind_file_modules(*reg);
        bind_sequencer_modules(*reg);
        bind_meter_modules(*reg);
        bind_control_modules(*reg);
        return reg;
    }();
    return *r;
}

TEST(PinListing, WithoutTextsEveryModuleGivesTheSameVariablesAndKinds) {
    int listed = 0;
    for (const auto& [id, type] : bound_registry().Types()) {
        if (!type->HasDspFactory()) continue;
        std::unique_ptr<ug_base> module(type->CreateDspObject());
        // Types that yield no object are passed over and not counted, so listed stands for modules
        // really compared.
        if (!module) continue;
        InterfaceObjectArray full, bare;
        module->list_interface(full);
        {
            // Texts are skipped only while this object lives. The block ends it before the next
            // module's full listing, which would otherwise come without texts too.
            const pin_texts_skipped variables_only;
            module->list_interface(bare);
        }
        // Must stop the test on a mismatch, since the loop below indexes both lists up to
        // full.size().
        ASSERT_EQ(bare.size(), full.size()) << id;
        for (size_t k = 0; k < full.size(); ++k) {
            SCOPED_TRACE(testing::Message() << id << " pin " << k);
            // Both listings come from the same object, so the addresses of its variables and
            // buffers can be compared directly.
            EXPECT_EQ(bare[k].GetVariable(), full[k].GetVariable());
            EXPECT_EQ(bare[k].GetBufferPointer(), full[k].GetBufferPointer());
            EXPECT_EQ(bare[k].GetDirection(), full[k].GetDirection());
            EXPECT_EQ(bare[k].GetDatatype(), full[k].GetDatatype());
            EXPECT_EQ(bare[k].GetFlags(), full[k].GetFlags());
            EXPECT_TRUE(bare[k].GetName().IsEmpty());
        }
        ++listed;
    }
    // Without this the test would pass even if the registry gave no modules to compare.
    EXPECT_GT(listed, 50);
}

// Finding pins by name lists without texts; every name of every module must
// still lead to the first pin of that name in the full listing.
TEST(PinListing, NameFinderGivesTheFirstPinOfEachName) {
    for (const auto& [id, type] : bound_registry().Types()) {
        if (!type->HasDspFactory()) continue;
        std::unique_ptr<ug_base> module(type->CreateDspObject());
        if (!module) continue;
        InterfaceObjectArray full;
        module->list_interface(full);
        for (size_t k = 0; k < full.size(); ++k) {
            const CString name = full[k].GetName();
            // These pointers lead into name, which therefore has to outlive the finder.
            const char* names[] = {name.c_str(), "no such pin"};
            // Preset to a value that is not the answer for a missing name, so the -1 below shows
            // that the finder wrote it.
            int pins[2] = {7, 7};
            {
                InterfaceObjectArray listed;
                const pin_name_finder finder(names, pins, 2);
                module->list_interface(listed);
                EXPECT_TRUE(listed.empty() || listed[0].GetName().IsEmpty()) << id;
            }
            // Ends at k at the latest, because that pin has the name. If pins 2 and 5 shared a
            // name, k = 5 would still expect 2.
            size_t first = 0;
            while (!(full[first].GetName() == name)) ++first;
            EXPECT_EQ(pins[0], static_cast<int>(first)) << id << " pin " << k;
            EXPECT_EQ(pins[1], -1) << id;
        }
    }
    // Listings after the finder has gone keep their texts again.
    std::unique_ptr<ug_base> module(bound_registry().LookupModule("ADSR")->CreateDspObject());
    InterfaceObjectArray after;
    module->list_interface(after);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[1].GetName(), "Attack");
}

TEST(PinListing, TextsComeBackWhenTheSkippingEnds) {
    std::unique_ptr<ug_base> module(bound_registry().LookupModule("ADSR")->CreateDspObject());
    InterfaceObjectArray after;
    {
        // Two overlapping objects check nesting: inner ends first, then outer, and only after both
        // must a listing carry its texts again.
        const pin_texts_skipped outer;
        const pin_texts_skipped inner;
    }
    module->list_interface(after);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[1].GetName(), "Attack");
}

} // namespace
