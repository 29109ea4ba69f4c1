#pragma once
// A container's I/O module: the inside end of the container's plugs, and the
// owner of the hidden sources that give unwired inputs their values
// (UPlug::SetValueText). Inputs it feeds count as having no active source
// (UGF_PASSIVE_SOURCE); voice marking stops at it (UGF_VOICE_BARRIER).

#include "engine/ug_base.h"

class ug_io_mod : public ug_base {
public:
    // Pin order: the spare pin gives the wall plugs, which the document makes.
    enum pin : int { pn_spare };

    ug_io_mod();
    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    // Computes nothing; at its first run it transmits its hidden sources'
    // pending values (command 1).
    void open() override;
};
