#pragma once
// Which exposed parameters of a hosted plug-in each MIDI controller moves:
// one list per controller number. A parameter mapped to controller c is on
// list c; below 32 also on c + 32 (the LSB partner); an NRPN (99) or RPN
// (101) parameter also on c - 1 and the data entry lists 6 and 38. A
// controller number outside 0..127 is not mapped.
//
// A map never changes once made. The UI thread makes a new one and hands it
// to the engine thread through a vst_automation_handover; the engine thread
// swaps it in and gives the old one back, and the UI thread frees it.

#include <atomic>
#include <memory>
#include <span>
#include <vector>

class parameter_vst;
class vst_exposed_parameters;

class vst_automation_map {
public:
    static constexpr int controllers = 128;

    // From the exposed parameters, last to first. UI or build thread.
    static std::unique_ptr<vst_automation_map> build(const vst_exposed_parameters& parameters);

    // Controller k's parameters; empty for k outside 0..127.
    std::span<parameter_vst* const> list(int k) const;
    bool empty() const { return entries_.empty(); }

private:
    friend class vst_automation_handover;

    std::vector<parameter_vst*> entries_; // list k is [start_[k], start_[k + 1])
    int start_[controllers + 1] = {};
    vst_automation_map* next_retired_ = nullptr;
};

class vst_automation_handover {
public:
    vst_automation_handover() = default;
    ~vst_automation_handover();
    vst_automation_handover(const vst_automation_handover&) = delete;
    vst_automation_handover& operator=(const vst_automation_handover&) = delete;

    // UI thread: the map waits for the engine thread; one not yet taken is
    // replaced and freed, and so is every map given back.
    void publish(std::unique_ptr<vst_automation_map> map);
    // Engine thread: the waiting map, now the caller's; none.
    vst_automation_map* take();
    // Engine thread: a map done with, for the UI thread to free (none is
    // ignored). Never waits, never frees.
    void give_back(vst_automation_map* map);
    // UI thread: frees the maps given back.
    void collect();

private:
    std::atomic<vst_automation_map*> pending_{nullptr};
    std::atomic<vst_automation_map*> returned_{nullptr};
};
