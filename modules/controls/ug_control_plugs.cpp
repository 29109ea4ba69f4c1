/*
 * Averages the audio inputs in smooth, while check, an event that posts itself again, compares
 * each average with the value last reported, flags those that moved and asks for a refresh. A plug
 * state change restarts both and sends a text straight to the UI queue. check_scheduled_ keeps a
 * single chain of check events alive, and all_quiet_ and stop_pending_ together end it.
 */
#include "modules/controls/ug_control_plugs.h"

#include "engine/QvAudioMaster.h"
#include "engine/connector.h"
#include "engine/helpers.h"
#include "engine/my_msg_que_stream.h"
#include "engine/pin_list.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {
constexpr int window = 1000;
constexpr float smallest_report = 0.00001f;
} // namespace

ug_control_plugs::ug_control_plugs() {
    set_process(&ug_control_plugs::smooth);
}

ug_base* ug_control_plugs::create_instance() {
    return new (std::nothrow) ug_control_plugs;
}

void ug_control_plugs::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.unbound("", DR_OUT, DT_AUDIO).flags(IO_HIDE_PIN | IO_VARIABLE | IO_RENAME);
}

void ug_control_plugs::count_stream_plugs() {
    allocate_plug_data();
}

void ug_control_plugs::open() {
    // 44100 Hz gives 4410 samples. A rate below 10 would give 0, and check would post itself for
    // the very same clock.
    interval_ = std::max(1, static_cast<int>(get_engine()->GetSampleRate()) / 10);
    ug_base::open();
    set_process(&ug_control_plugs::smooth);
    watched_.clear();
    for (int i = 1; i < plug_count(); ++i) {
        const UPlug* p = get_plug(i);
        if (p->direction != DR_IN || p->datatype != DT_AUDIO) continue;
        // Held by pointer: the atomics cannot be moved when the vector grows.
        auto e = std::make_unique<watch_entry>();
        e->samples = p->GetSamplePtr();
        e->plug_index = reported_index(i);
        watched_.push_back(std::move(e));
    }
    post_function_event<&ug_control_plugs::check>(clock);
    check_scheduled_ = true;
}

void ug_control_plugs::smooth(int offset, int count) {
    for (auto& e : watched_) {
        if (!e->samples) continue;
        float smoothed = e->smoothed.load(std::memory_order_relaxed);
        // A window of about 1000 samples, also for longer pieces: they are
        // taken 1000 at a time.
        for (int from = offset, left = count; left > 0;) {
            const int n = std::min(left, window);
            float s = 0.0f;
            for (int i = from; i < from + n; ++i) s += e->samples[i];
            // New samples weigh n/1000, the old average the rest: 64 samples of 1.0 lift it from 0
            // to 0.064. At n = 1000 the old average drops out and this is a plain mean.
            smoothed = (s + static_cast<float>(window - n) * smoothed) * 0.001f;
            from += n;
            left -= n;
        }
        e->smoothed.store(smoothed, std::memory_order_relaxed);
    }
}

void ug_control_plugs::check() {
    bool any = false;
    for (auto& e : watched_) {
        const float smoothed = e->smoothed.load(std::memory_order_relaxed);
        // Measured against the last report, not the last check, so a slow drift still gets through
        // once it adds up. The negated test also skips a NaN.
        if (!(std::fabs(e->reported - smoothed) >= smallest_report)) continue;
        e->reported = smoothed;
        e->changed.store(true, std::memory_order_release);
        any = true;
    }
    if (any) request_refresh();
    // Stopping takes two checks. The first one after all inputs go quiet only sets stop_pending_
    // below, so a full interval of smoothing passes before the second reports the settled value
    // and sleeps.
    if (stop_pending_) {
        check_scheduled_ = false;
        set_process(&ug_base::process_sleep);
    } else {
        set_process(&ug_control_plugs::smooth);
        post_function_event<&ug_control_plugs::check>(clock + static_cast<uint32_t>(interval_));
    }
    if (all_quiet_) stop_pending_ = true;
}

void ug_control_plugs::on_plug_state_change(uint32_t, connector* c, state_type) {
    const UPlug* p = c ? c->destination : nullptr;
    if (p && p->datatype == DT_TEXT) {
        send_text(p);
        request_refresh();
    } else if (p && p->datatype != DT_AUDIO) {
        request_refresh();
    }
    // Worked out afresh over all plugs, since one input going quiet says nothing of the others.
    all_quiet_ = true;
    for (int i = plug_count() - 1; i >= 0; --i) {
        const UPlug* q = get_plug(i);
        if (q->direction == DR_IN && q->datatype == DT_AUDIO && q->state == ST_RUN) all_quiet_ = false;
    }
    set_process(&ug_control_plugs::smooth);
    // A second event posted while one is waiting would start a second chain and double the checks.
    if (!check_scheduled_) {
        post_function_event<&ug_control_plugs::check>(clock + static_cast<uint32_t>(interval_));
        check_scheduled_ = true;
    }
    // Calls off a stop already under way; if all is still quiet, the two checks are counted anew.
    stop_pending_ = false;
}

int32_t ug_control_plugs::reported_index(int plug) const {
    // The document module's feature plugs have no plug here: its plug list
    // is what the document side looks the index up in.
    const int document_plug = document_plug_of(plug);
    return document_plug >= 0 ? document_plug : plug;
}

void ug_control_plugs::send_text(const UPlug* plug) {
    lock_free_fifo* q = get_engine() ? get_engine()->GetDspToUiQueue() : nullptr;
    const auto* text = static_cast<const CString*>(plug->data);
    if (!q || !text) return;
    // Written whole or dropped whole.
    my_msg_que_output_stream s(*q, get_handle(), fourcc("updt"));
    // The reader must take the index first, then the text.
    s.write_int(reported_index(plug->GetIndex()));
    s.write_string(*text);
    s.send();
}
