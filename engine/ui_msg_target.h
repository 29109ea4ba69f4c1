#pragma once
// Receiver of messages from the engine on the user-interface side. Each
// target takes a 32-bit handle from the framework's registry when it is
// made and gives it back when it goes, so a late message to a destroyed
// target finds nothing. The UI pump turns a handle back into its target and
// calls on_message on the UI thread; the target reads its own payload.

#include "framework/handle_registry.h"

#include <cstdint>

class my_input_stream;

class ui_msg_target {
public:
    ui_msg_target() : handle_(qv::handle_registry::acquire(this)) {}
    ui_msg_target(const ui_msg_target&) = delete;
    ui_msg_target& operator=(const ui_msg_target&) = delete;
    virtual ~ui_msg_target() { qv::handle_registry::release(handle_); }

    virtual void on_message(int32_t /*id*/, my_input_stream& /*stream*/) {}

    qv::msg_handle get_handle() const { return handle_; }

private:
    qv::msg_handle handle_;
};

// The live target under a handle, or none.
inline ui_msg_target* ui_msg_target_from_handle(qv::msg_handle h) {
    return static_cast<ui_msg_target*>(qv::handle_registry::lookup(h));
}
