#include "modules/midi/monitor_line.h"

#include "engine/QvAudioMaster.h"
#include "engine/helpers.h"
#include "engine/my_msg_que_stream.h"
#include "engine/ug_base.h"
#include "framework/number_text.h"

#include <cstdarg>

monitor_line& monitor_line::add(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    length_ += qv::vformat_c_to(text_ + length_, capacity + 1 - length_, fmt, args);
    va_end(args);
    return *this;
}

monitor_line& monitor_line::add_text(const char* text, int max_chars) {
    for (int i = 0; i < max_chars && text[i] && length_ < capacity; ++i) text_[length_++] = text[i];
    text_[length_] = 0;
    return *this;
}

bool monitor_line::send(ug_base& module) const {
    QvAudioMaster* e = module.get_engine();
    lock_free_fifo* ring = e ? e->GetDspToUiQueue() : nullptr;
    if (!ring) return false;
    my_msg_que_output_stream s(*ring, module.get_handle(), fourcc("prnt"));
    // The string form of my_output_stream::write_string: byte count + 1,
    // then as many UTF-16 units. The console texts are ASCII, one unit per
    // byte; other bytes go as they are, so the count still holds.
    s.write_int(length_ + 1);
    char16_t units[capacity + 1];
    for (int i = 0; i < length_; ++i) units[i] = static_cast<unsigned char>(text_[i]);
    units[length_] = 0;
    s.write(units, (length_ + 1) * 2);
    return s.send();
}
