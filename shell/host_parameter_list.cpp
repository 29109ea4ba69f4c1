/*
 * Builds the host's parameter list and routes calls made by host index to the entry at that index.
 * Collecting wraps both kinds of source parameter in vst_parameter entries, sorts them and
 * attaches them by position; later calls go through at(), whose null result turns a bad index into
 * a no-op or an empty answer. The entries lean on the views in views_, so the two vectors are
 * filled and emptied together.
 */
#include "shell/host_parameter_list.h"

#include "document/generic_parameter.h"
#include "shell/host_patch_parameter.h"
#include "shell/param_info.h"
#include "shell/param_info_new.h"
#include "shell/vst_parameter.h"

#include <algorithm>
#include <cstring>

host_parameter_list::host_parameter_list() = default;

host_parameter_list::~host_parameter_list() {
    clear();
}

void host_parameter_list::clear() {
    while (!entries_.empty()) entries_.pop_back();
    // Last, because param_info_new entries were built on pointers to these views.
    views_.clear();
}

// Views are appended to keep, which the caller must hold for as long as the returned entries.
std::vector<std::unique_ptr<vst_parameter>>
host_parameter_list::collect_sorted(host_parameter_source& top,
                                    std::vector<std::unique_ptr<host_patch_parameter>>& keep) {
    std::vector<std::unique_ptr<vst_parameter>> list;
    std::vector<host_patch_parameter*> patch;
    top.ListPatchParameters(patch, keep);
    for (host_patch_parameter* p : patch)
        if (p && !p->IsPrivate()) list.push_back(std::make_unique<param_info_new>(p));
    std::vector<generic_parameter*> others;
    top.ListContainerParameters(others);
    for (generic_parameter* p : others)
        if (p) list.push_back(std::make_unique<param_info>(p));

    // Sort record with the name fetched once per entry, so comparing does not call get_name()
    // again.
    struct keyed {
        uint8_t key;
        CString name;
        std::unique_ptr<vst_parameter> entry;
    };
    std::vector<keyed> sorted;
    sorted.reserve(list.size());
    for (auto& e : list) {
        const uint8_t key = e->is_output() ? 1 : 0;
        // Braces initialise left to right, so get_name() has run before e is moved from.
        sorted.push_back({key, e->get_name(), std::move(e)});
    }
    // With inputs "a" and "B" and an output "A", the order is "B", "a", "A": capitals have lower
    // byte values, and outputs come last whatever their name.
    std::stable_sort(sorted.begin(), sorted.end(), [](const keyed& a, const keyed& b) {
        if (a.key != b.key) return a.key < b.key;
        return std::strcmp(a.name.c_str(), b.name.c_str()) < 0; // bytes compare unsigned
    });
    list.clear();
    for (auto& k : sorted) list.push_back(std::move(k.entry));
    return list;
}

void host_parameter_list::collect(host_parameter_source& top, AudioEffect* effect) {
    // Old entries must go before their views, and collect_sorted only appends to views_.
    clear();
    entries_ = collect_sorted(top, views_);
    // Attaching waits for the final order, since the position becomes the host index.
    for (int i = 0; i < count(); ++i) entries_[static_cast<size_t>(i)]->attach(effect, i);
}

vst_parameter* host_parameter_list::at(int index) const {
    return index >= 0 && index < count() ? entries_[static_cast<size_t>(index)].get() : nullptr;
}

void host_parameter_list::set(int index, float value) {
    vst_parameter* p = at(index);
    // A NaN compares unequal to everything, so it is passed on to the entry.
    if (p && p->get_value() != value) p->set_value(value);
}

void host_parameter_list::hold(int index, float value) {
    if (vst_parameter* p = at(index)) p->hold_value(value);
}

void host_parameter_list::set_from_host(int index, float value, QvAudioMaster& engine) {
    if (vst_parameter* p = at(index)) p->set_value_from_host(value, engine);
}

float host_parameter_list::get(int index) const {
    const vst_parameter* p = at(index);
    return p ? p->get_value() : 0.0f;
}

CString host_parameter_list::name(int index) const {
    const vst_parameter* p = at(index);
    return p ? p->get_name() : CString();
}

CString host_parameter_list::display(int index) const {
    const vst_parameter* p = at(index);
    return p ? p->get_display() : CString();
}

CString host_parameter_list::label(int index) const {
    const vst_parameter* p = at(index);
    return p ? p->get_label() : CString();
}

bool host_parameter_list::can_be_automated(int index) const {
    const vst_parameter* p = at(index);
    // An output is refused here even when the entry itself says it can be automated.
    return p && p->can_be_automated() && !p->is_output();
}
