#pragma once
// What a container needs of a module that takes MIDI controller values (the
// DSP-side control base implements it): its controller id and NRPN number,
// the module the values are posted to, and its value for automation output.
// The container files clients in its 128 controller lists through the links
// kept here, so filing and dispatching never allocate on the audio thread.
//
// Engine's thread.

#include <cstdint>

class ug_base;
class ug_container;

class controller_client {
public:
    controller_client() = default;
    controller_client(const controller_client&) = delete;
    controller_client& operator=(const controller_client&) = delete;
    // Leaves the list it is filed in.
    virtual ~controller_client();

    // The module that receives UET_CONTROLLER (parm1 controller, parm2 the
    // normalised value's float bits).
    virtual ug_base* controller_module() = 0;
    // -1 none; 0 to 127 a controller; 99 and 101 with an NRPN / RPN number.
    virtual int32_t get_controller_id() const = 0;
    virtual int32_t get_nrpn() const = 0;
    virtual float get_value_as_float() = 0;

    // The container and list it is filed in (none and -1 when not filed).
    ug_container* filed_in() const { return filed_in_; }
    int32_t filed_under() const { return filed_under_; }

private:
    friend class ug_container;
    ug_container* filed_in_ = nullptr;
    int32_t filed_under_ = -1;
    controller_client* next_filed_ = nullptr;
};
