// The controller map of a nested plug-in's engine module crosses from the
// UI thread to the audio thread and back without a lock: every map made is
// either taken or replaced, every map taken is given back, and each is
// freed once, on the UI thread (AddressSanitizer and ThreadSanitizer
// watch).
#include "document/parameter_vst.h"
#include "hosting/vst_automation_map.h"
#include "hosting/vst_exposed_parameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Hands out borrowed pointers by index, null entries included. The index is not checked, so
// callers must stay within 0 to the count less one.
struct automation_parameters : vst_exposed_parameters {
    std::vector<parameter_vst*> list;
    int GetExposedParameterCount() const override { return static_cast<int>(list.size()); }
    parameter_vst* GetExposedParameter(int i) const override { return list[static_cast<size_t>(i)]; }
};

} // namespace

// The parameters' owner, which a changed controller id notifies.
struct silent_owner : hosted_plugin_parameters {
    bool CanBeAutomated(int) override { return true; }
    float GetParameter(int) override { return 0; }
    void SetParameter(int, float) override {}
    CString GetParameterName(int) override { return {}; }
    CString GetParameterDisplay(int) override { return {}; }
    CString GetParameterLabel(int) override { return {}; }
    void UpdateMidiAutomation() override {}
    int GetCurrentProgram() override { return 0; }
    void SetCurrentProgram(int) override {}
    CString GetProgramName() override { return {}; }
    void SetProgramName(const CString&) override {}
    int GetProgramCount() override { return 0; }
    CString GetProgramNameAt(int) override { return {}; }
};

TEST(VstAutomationMap, ListsHoldEachParameterOnItsControllerAndPartners) {
    // Declared before the parameters that keep its address, so it is destroyed after them.
    silent_owner owner;
    std::vector<std::unique_ptr<parameter_vst>> owned;
    automation_parameters params;
    params.list.push_back(nullptr); // an entry that is not a plug-in parameter
    for (int c : {7, 99, 101, 200, -1, 127}) {
        // The index is the size before the push, so the first parameter gets 0. In params.list
        // each one sits a place later than in owned, behind the null entry.
        owned.push_back(std::make_unique<parameter_vst>(&owner, static_cast<int>(owned.size())));
        owned.back()->SetMidiControllerId(c);
        params.list.push_back(owned.back().get());
    }
    const auto map = vst_automation_map::build(params);
    auto on = [&](int k) { return std::vector<parameter_vst*>(map->list(k).begin(), map->list(k).end()); };
    parameter_vst* const p7 = owned[0].get();
    parameter_vst* const nrpn = owned[1].get();
    parameter_vst* const rpn = owned[2].get();
    parameter_vst* const p127 = owned[5].get();
    EXPECT_EQ(on(7), std::vector<parameter_vst*>{p7});
    // Controller 7 also answers on its fine partner 7 + 32 = 39. The NRPN pair 99/98 and the RPN
    // pair 101/100 each cover both halves plus data entry, 6 and 38.
    EXPECT_EQ(on(39), std::vector<parameter_vst*>{p7});
    EXPECT_EQ(on(98), std::vector<parameter_vst*>{nrpn});
    EXPECT_EQ(on(100), std::vector<parameter_vst*>{rpn});
    EXPECT_EQ(on(6), (std::vector<parameter_vst*>{rpn, nrpn})) << "last to first";
    EXPECT_EQ(on(38), (std::vector<parameter_vst*>{rpn, nrpn}));
    EXPECT_EQ(on(127), std::vector<parameter_vst*>{p127});
    EXPECT_TRUE(on(128).empty());
    EXPECT_TRUE(on(-1).empty());
    size_t total = 0;
    // The sum catches stray entries on lists not looked at above: two for controller 7, four each
    // for 99 and 101, one for 127, 11 in all.
    for (int k = 0; k < vst_automation_map::controllers; ++k) total += map->list(k).size();
    EXPECT_EQ(total, 1u + 1 + 4 + 4 + 1) << "controller 200 and -1 are not mapped";
}

TEST(VstAutomationMapThreads, MapsCrossBothWaysWithoutALock) {
    // No parameters, so the maps are empty and the test is about who holds each map and when it is
    // freed.
    automation_parameters none;
    vst_automation_handover handover;
    std::atomic<bool> done{false};
    std::atomic<int> taken{0};
    std::thread audio([&] {
        vst_automation_map* current = nullptr;
        while (!done.load()) {
            if (vst_automation_map* m = handover.take()) {
                // The old map goes back before the new one replaces it, otherwise its pointer
                // would be lost. On the first round this hands back null.
                handover.give_back(current);
                current = m;
                taken.fetch_add(1);
            }
            std::this_thread::yield();
        }
        // The last map held has to go back too, for the collect() after the join to find it.
        handover.give_back(current);
    });
    for (int i = 0; i < 2000; ++i) {
        handover.publish(vst_automation_map::build(none));
        if (i % 7 == 0) std::this_thread::yield();
    }
    while (taken.load() == 0) std::this_thread::yield();
    // Set only once a map has been taken; otherwise the audio thread might end without having
    // taken one, and the final check would fail by chance.
    done.store(true);
    audio.join();
    // After the join no more maps can come back, so this one call sees every return.
    handover.collect();
    EXPECT_GT(taken.load(), 0);
}
