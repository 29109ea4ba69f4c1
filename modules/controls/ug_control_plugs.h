#pragma once
// ug_control_plugs: the engine half of "Control Plugs". It watches the
// signals arriving at the module's further plugs and reports them to its
// document module: each audio input is smoothed over about 1000 samples
// and, ten times a second, reported when it moved; each text input is sent
// ("updt") whenever its stream state changes. Once every audio input has
// gone quiet it makes one more check and then idles until an input changes.
//
// Engine's thread. The watch entries are shared with the UI thread without
// a lock: the engine stores the smoothed value, then sets the changed flag;
// the UI clears the flag, then reads the value.

#include "engine/ug_base.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class ug_control_plugs : public ug_base {
public:
    // The one declared pin; the watched plugs follow it, as the document
    // module's plugs are.
    enum pin : int { pn_spare };

    struct watch_entry {
        const float* samples = nullptr;
        std::atomic<float> smoothed{0.0f};
        float reported = 0.0f; // engine only
        std::atomic<bool> changed{false};
        int32_t plug_index = 0;
    };

    ug_control_plugs();
    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;
    // Every plug gets its storage (texts and values as well as audio).
    void count_stream_plugs() override;

    const std::vector<std::unique_ptr<watch_entry>>& get_watch_list() const { return watched_; }
    int32_t get_report_interval() const { return interval_; }
    bool is_watching() const { return check_scheduled_; }

private:
    void smooth(int offset, int count);
    void check();
    void send_text(const UPlug* plug);
    // A plug's place in the document module's plug list, which reports name.
    int32_t reported_index(int plug) const;

    bool all_quiet_ = false;
    bool stop_pending_ = false;
    bool check_scheduled_ = false;
    int32_t interval_ = 4410;
    std::vector<std::unique_ptr<watch_entry>> watched_;
};
