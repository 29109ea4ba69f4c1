#pragma once
// What a host-list entry needs of a per-program parameter of the top
// container's patch manager. The patch manager's parameters are seen
// through it (an adapter per parameter), so the list needs nothing else of
// the patch memory. UI thread.

#include "framework/CString.h"
#include "framework/handle_registry.h"

#include <memory>
#include <vector>

class generic_parameter;
class generic_variable;

class host_patch_parameter {
public:
    virtual ~host_patch_parameter() = default;
    virtual CString GetName() const = 0;
    virtual CString GetValueText() const = 0;
    virtual float GetNormalised() const = 0;
    virtual void SetNormalised(float value) = 0;
    // False for a text, which no host value between 0 and 1 stands for.
    virtual bool TakesNormalised() const = 0;
    // The variable that holds the current value; it tells its controls of
    // every change, and of its own end.
    virtual generic_variable* GetValueVariable() = 0;
    virtual bool IsPrivate() const = 0;
    // Set during changes that must not reach the host (program changes,
    // host automation answered by the DSP side).
    virtual bool IsHostQuiet() const = 0;
    virtual bool ReportsToHost() const = 0;
    virtual bool ReportsWhileHostSets() const = 0;
    // The handle of its DSP twin's messages.
    virtual qv::msg_handle GetHandle() const = 0;
};

// What collecting the host list needs of the top container.
class host_parameter_source {
public:
    virtual ~host_parameter_source() = default;
    // Its patch manager's per-program parameters, private ones included, in
    // the manager's key order. Views made for them go into keep, which the
    // host list holds as long as its entries.
    virtual void ListPatchParameters(std::vector<host_patch_parameter*>& out,
                                     std::vector<std::unique_ptr<host_patch_parameter>>& keep) = 0;
    // Every parameter its recursive parameter iterator yields, in order.
    virtual void ListContainerParameters(std::vector<generic_parameter*>& out) = 0;
};
