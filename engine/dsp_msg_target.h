#pragma once
// Receiver of messages from the user interface on the engine side. The
// engine's handle map finds it by the handle it was registered under; the
// drain then calls on_message on the engine's thread, and the receiver reads
// its own payload from the stream.

#include "framework/handle_registry.h"

#include <cstdint>

class my_input_stream;

class dsp_msg_target {
public:
    virtual ~dsp_msg_target() = default;
    virtual void on_message(int32_t /*id*/, my_input_stream& /*stream*/) {}

    qv::msg_handle get_handle() const { return handle_; }
    void set_handle(qv::msg_handle h) { handle_ = h; }

private:
    qv::msg_handle handle_ = qv::no_handle;
};
