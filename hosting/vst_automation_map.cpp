/*
 * Flattens the per-controller parameter lists into one array with an offset table, then carries
 * finished maps between two threads through two atomic pointers. pending_ holds at most one map on
 * its way to the engine thread; returned_ heads a linked stack of those coming back. Deleting is
 * left to publish, collect and the destructor.
 */
#include "hosting/vst_automation_map.h"

#include "document/parameter_vst.h"
#include "hosting/vst_exposed_parameters.h"

std::unique_ptr<vst_automation_map> vst_automation_map::build(const vst_exposed_parameters& parameters) {
    std::vector<parameter_vst*> lists[controllers];
    const auto add = [&](int k, parameter_vst* p) {
        if (k >= 0 && k < controllers) lists[k].push_back(p);
    };
    for (int i = parameters.GetExposedParameterCount() - 1; i >= 0; --i) {
        parameter_vst* p = parameters.GetExposedParameter(i);
        if (!p) continue;
        const int c = p->GetMidiControllerId();
        if (c < 0 || c >= controllers) continue;
        // A parameter on controller 7 lands on lists 7 and 39; one on 101 lands on 101, 100, 6 and
        // 38.
        add(c, p);
        if (c < 32) add(c + 32, p);
        if (c == 99 || c == 101) {
            add(c - 1, p);
            add(6, p);
            add(38, p);
        }
    }
    auto map = std::make_unique<vst_automation_map>();
    for (int k = 0; k < controllers; ++k) {
        map->start_[k] = static_cast<int>(map->entries_.size());
        map->entries_.insert(map->entries_.end(), lists[k].begin(), lists[k].end());
    }
    // One offset past the last list, so that list(127) can find its end.
    map->start_[controllers] = static_cast<int>(map->entries_.size());
    return map;
}

std::span<parameter_vst* const> vst_automation_map::list(int k) const {
    if (k < 0 || k >= controllers) return {};
    return {entries_.data() + start_[k], static_cast<size_t>(start_[k + 1] - start_[k])};
}

vst_automation_handover::~vst_automation_handover() {
    delete pending_.exchange(nullptr);
    collect();
}

void vst_automation_handover::publish(std::unique_ptr<vst_automation_map> map) {
    delete pending_.exchange(map.release(), std::memory_order_acq_rel);
    collect();
}

vst_automation_map* vst_automation_handover::take() {
    return pending_.exchange(nullptr, std::memory_order_acq_rel);
}

void vst_automation_handover::give_back(vst_automation_map* map) {
    if (!map) return;
    map->next_retired_ = returned_.load(std::memory_order_relaxed);
    // A failed exchange reloads next_retired_ with the current head, so the retry links correctly.
    while (!returned_.compare_exchange_weak(map->next_retired_, map, std::memory_order_release,
                                            std::memory_order_relaxed)) {
    }
}

void vst_automation_handover::collect() {
    // Detaches the whole stack at once; maps given back meanwhile start a new one.
    vst_automation_map* m = returned_.exchange(nullptr, std::memory_order_acquire);
    while (m) {
        vst_automation_map* next = m->next_retired_;
        delete m;
        m = next;
    }
}
