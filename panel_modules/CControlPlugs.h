#pragma once
// The document half of "Control Plugs": its plugs (CPlugControled, stored
// with the patch) are its features, and the signals its engine half
// watches on them come back as values of the plugs' variables. An audio
// input's smoothed value arrives through the engine's watch list after
// "refr"; a text input's text as "updt". An input's variable is a relay:
// the value goes to whatever the relay is bound to, and nowhere while it
// is unbound.
//
// UI thread only; the watch entries are the engine's, shared through
// atomics (the changed flag is cleared before the value is read, so a
// report landing meanwhile is taken now or at the next refresh).

#include "document/CUG.h"

class CPlugControled;

class CControlPlugs : public CUG {
    QV_DECLARE_SERIAL(CControlPlugs)

public:
    explicit CControlPlugs(Module_Info* type = nullptr);

    // Feature i is the i-th CPlugControled plug: its name and variable, and
    // that variable as a control end when it is one. None past them (no
    // "Short Name" either).
    bool GetFeature(int index, feature_description& d) override;
    // The changed watch entries' smoothed values into their plugs' float
    // variables, where they differ. Nothing without an engine object.
    void Refresh() override;
    // "updt" (plug index, text): a differing text into the plug's text
    // variable; a message the stream refuses is dropped whole. Other
    // messages go to the module.
    void on_message(int32_t id, my_input_stream& stream) override;

private:
    CPlugControled* ControledPlug(int n) const;
};
