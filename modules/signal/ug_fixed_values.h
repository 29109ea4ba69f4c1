#pragma once
// "Fixed Values": any number of outputs, each holding the voltage set on its
// document plug. The module computes nothing; the values arrive from the
// document (as plug value texts) and are announced by the base.

#include "engine/ug_base.h"

class ug_fixed_values : public ug_base {
public:
    ug_base* create_instance() override;

    // Pin order: each value is a plug of the spare pin.
    enum pin : int { pn_spare_value };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
};
