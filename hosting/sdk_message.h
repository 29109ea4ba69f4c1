#pragma once
// "sdk": the message an external module's engine object and its document
// object send each other for the module's own use, in both directions:
//
//   engine to document: ug_plugin writes it into the DSP-to-UI ring when its
//     module asks with host opcode 17 (audio thread; it never waits, so a
//     full ring drops it whole); CPlugin2 reads it on the UI thread and hands
//     value, count and bytes to its GUI instance (GUI opcode 6).
//   document to engine: CPlugin2 writes it into the UI-to-DSP ring when its
//     GUI instance asks with host opcode 2; ug_plugin::on_ui_message reads it
//     on the engine's thread and hands it to its module (module opcode 12).
//
// The message is addressed to the module's message handle with the id
// sdk_message_id; its payload:
//
//   int32 value   the module's own word
//   int32 count   n, 0 to sdk_max_bytes
//   n bytes
//
// Writers refuse a count outside that range. A reader that meets one, or
// fewer than n bytes, marks its stream failed (the ring's framing is lost)
// and hands nothing on.

#include "engine/helpers.h"
#include "engine/lock_free_fifo.h"
#include "engine/my_msg_que_stream.h"
#include "engine/my_stream.h"
#include "framework/handle_registry.h"

#include <cstdint>

constexpr int32_t sdk_message_id = fourcc("sdk");
constexpr int32_t sdk_max_bytes = 4096;

// One payload as read; big enough for any count a writer sends.
struct sdk_payload {
    int32_t value = 0;
    int32_t count = 0;
    unsigned char bytes[sdk_max_bytes];
};

inline bool sdk_count_fits(int64_t count) {
    return count >= 0 && count <= sdk_max_bytes;
}

// The whole message into a ring, published at once; false when the count is
// refused, bytes are missing or the ring dropped it.
inline bool send_sdk_message(lock_free_fifo& ring, qv::msg_handle target, int32_t value, int64_t count,
                             const void* bytes) {
    if (!sdk_count_fits(count) || (count > 0 && !bytes)) return false;
    my_msg_que_output_stream s(ring, target, sdk_message_id);
    s.write_int(value);
    s.write_int(static_cast<int32_t>(count));
    if (count > 0) s.write(bytes, static_cast<int>(count));
    return s.send();
}

// The payload after the id; false (the stream failed) when the count is out
// of range or its bytes are not all there.
inline bool read_sdk_payload(my_input_stream& s, sdk_payload& p) {
    p.value = s.read_int();
    p.count = s.read_int();
    if (s.failed() || !sdk_count_fits(p.count) || p.count > s.bytes_left()) {
        s.mark_failed();
        p.count = 0;
        return false;
    }
    return p.count == 0 || s.read(p.bytes, p.count) == p.count;
}
