#pragma once
// host_parameter_list: the host-visible parameters of one effect, in host
// index order, and the effect's side of the host's parameter calls.
//
// What the effect (QvVst) calls:
//   construction, after the I/O modules are wired (UI thread):
//       list.collect(top, this);      // top: a host_parameter_source
//       setNumParams / cEffect.numParams := list.count();
//   setParameter (index, value) on the UI thread:  list.set(index, value);
//   from another thread:              list.hold(index, value), and at the
//                                     next block, on the audio thread,
//                                     list.set_from_host(index, value, engine)
//   getParameter (index):             list.get(index)
//   getParameterName/Display/Label:   list.name/display/label(index), cut
//                                     to 31 characters by the caller
//   canParameterBeAutomated (index):  list.can_be_automated(index)
//   destruction: the list deletes its entries, the last index first.
//
// Collection: first an entry (param_info_new) for each per-program
// parameter of the top container's patch manager, in key order, private
// ones left out; then an entry (param_info) for each parameter of the
// container. Then a stable sort: entries that only show a value
// (is_output) after the others, and by name, byte by byte, within each
// group; equal names keep the collection order. Entry i is attached to
// host index i.
//
// Indices outside 0..count()-1 are answered harmlessly everywhere.

#include "framework/CString.h"

#include <cstdint>
#include <memory>
#include <vector>

class AudioEffect;
class QvAudioMaster;
class host_parameter_source;
class host_patch_parameter;
class vst_parameter;

class host_parameter_list {
public:
    host_parameter_list();
    ~host_parameter_list();
    host_parameter_list(const host_parameter_list&) = delete;
    host_parameter_list& operator=(const host_parameter_list&) = delete;

    // UI thread. Replaces any earlier entries.
    void collect(host_parameter_source& top, AudioEffect* effect);
    // The collection and sort without attaching (what collect does first).
    static std::vector<std::unique_ptr<vst_parameter>>
    collect_sorted(host_parameter_source& top, std::vector<std::unique_ptr<host_patch_parameter>>& keep);

    int count() const { return static_cast<int>(entries_.size()); }
    vst_parameter* at(int index) const;

    // UI thread. A value equal to the entry's cached one is ignored.
    void set(int index, float value);
    // Any thread: the cached value only.
    void hold(int index, float value);
    // Audio thread, inside a block of the engine.
    void set_from_host(int index, float value, QvAudioMaster& engine);
    float get(int index) const;
    CString name(int index) const;
    CString display(int index) const;
    CString label(int index) const;
    bool can_be_automated(int index) const;
    void clear();

private:
    std::vector<std::unique_ptr<host_patch_parameter>> views_; // outlive the entries
    std::vector<std::unique_ptr<vst_parameter>> entries_;
};
