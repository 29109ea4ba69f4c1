#include "modules/files/ug_midi_player.h"

#include "engine/QvAudioMaster.h"
#include "engine/connector.h"
#include "engine/engine_application.h"
#include "framework/CFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr uint32_t midi_clock = 0xF8, midi_start = 0xFA, midi_stop = 0xFC;
// State announcements of the first samples are the build's, not changes.
constexpr uint32_t settle_samples = 10;

// The whole file, or false when it cannot be opened or read; *why: a file
// there that was refused, and why.
bool read_whole(QvAudioMaster* e, const CString& name, std::vector<uint8_t>& bytes, CString& why) {
    engine_application* app = e ? e->GetApplication() : nullptr;
    if (!app) return false;
    try {
        qv::file_refusal refused;
        std::unique_ptr<CFile> f(
            app->OpenFile(name, "mid", CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary, &refused));
        if (!f && refused.why != qv::file_refusal::missing) why = refused.text_for(name);
        if (!f) return false;
        bytes.resize(static_cast<size_t>(f->GetLength()));
        bytes.resize(f->Read(bytes.data(), bytes.size()));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A float as the shortest decimal that reads back as it: 1.2f is 1.2, so
// 12 V gives 120 bpm rather than 120.0000048, which drifts a sample in ten
// minutes.
double as_decimal(float v) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, v);
    double d = v;
    std::from_chars(text, written.ptr, d);
    return d;
}

void request_engine_stop(ug_base& m) {
    if (QvAudioMaster* e = m.get_engine()) e->RequestStop();
}

} // namespace

ug_base* ug_midi_player::create_instance() {
    return new (std::nothrow) ug_midi_player;
}

void ug_midi_player::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.text_in("File Name", &file_name_)
        .default_text("popcorn")
        .range("mid")
        .flags(IO_FILENAME)
        .hint("A MIDI filename(*.mid)");
    // No buffer: the value is read at the start and when it changes.
    pins.audio_in("Tempo").default_text("12").range("16,5,16,5").flags(IO_NO_VOICE_MARKING).hint("10V = 100 bpm");
    pins.midi_out("MIDI Out", &midi_out_);
    pins.bool_param("Ignore MIDI tempo Changes", &ignore_tempo_)
        .default_text("0")
        .hint("Tempo is usually set by the MIDI file, this setting overrides it.");
    pins.bool_param("Loop Mode", &loop_mode_)
        .default_text("0")
        .hint("Entire sequence loops from end, back to beginning");
}

void ug_midi_player::open() {
    ug_base::open();
    if (!LoadMidiFile()) return;
    wake_time_ = clock;
    post_function_event<&ug_midi_player::start_playing>(clock);
}

bool ug_midi_player::LoadMidiFile() {
    std::vector<uint8_t> image;
    CString why;
    if (!read_whole(get_engine(), file_name_, image, why)) {
        show_message("Cannot Find/Load this file.  Check your Audio Preferences MIDI path setting: " + file_name_ +
                     (why.IsEmpty() ? CString() : " (" + why + ")"));
        return false;
    }
    if (!tracks_.load(std::move(image))) {
        show_message("This is NOT a Standard MIDI File");
        request_engine_stop(*this);
        return false;
    }
    // The audio thread rewinds again at every loop, without the messages.
    for (int unknown = tracks_.rewind(); unknown > 0; --unknown)
        show_message("We've hit (and skipped over) an UNKNOWN CHUNK\n");
    return true;
}

void ug_midi_player::start_playing() {
    set_tempo_from_input();
    // Start before the first clock, or a follower misses the first beat.
    send(midi_start);
    OnTick();
}

void ug_midi_player::OnTick() {
    if (next_clock_tick_ == current_tick_) {
        send(midi_clock);
        // Saturates rather than wrap below the current tick.
        next_clock_tick_ += std::min(timing_.clock_ticks, smf_tracks::no_tick - 1 - next_clock_tick_);
    }
    if (next_event_tick_ == current_tick_ && !ended_) {
        next_event_tick_ = tracks_.play_tick(current_tick_, *this);
        // A sequence of no length would loop within one sample for ever: it
        // plays once.
        if (next_event_tick_ == smf_tracks::no_tick && loop_mode_ && current_tick_ > 0) {
            tracks_.rewind();
            current_tick_ = next_event_tick_ = next_clock_tick_ = 0;
            carried_ = 0.0;
            post_function_event<&ug_midi_player::OnTick>(wake_time_);
            return;
        }
        if (next_event_tick_ == smf_tracks::no_tick) end_sequence();
    }
    schedule_next_wake_up();
}

void ug_midi_player::end_sequence() {
    ended_ = true;
    send(midi_stop);
    post_function_event(clock + static_cast<uint32_t>(get_engine()->GetSampleRate() / 2), &request_engine_stop);
}

void ug_midi_player::schedule_next_wake_up() {
    const uint32_t tick = std::min(next_clock_tick_, next_event_tick_);
    if (tick <= current_tick_) return; // the clock has reached the end of its range
    const double samples = carried_ + timing_.samples_per_tick * static_cast<double>(tick - current_tick_);
    const double whole = std::floor(samples);
    carried_ = samples - whole;
    wake_time_ += static_cast<uint32_t>(whole);
    current_tick_ = tick;
    post_function_event<&ug_midi_player::OnTick>(wake_time_);
}

void ug_midi_player::SetTempo(double bpm) {
    timing_ = smf_timing::from(tracks_.division(), bpm, get_engine()->GetSampleRate());
    bpm_ = smf_timing::limit_bpm(bpm);
}

void ug_midi_player::set_tempo_from_input() {
    SetTempo(as_decimal(get_plug(pn_tempo)->GetSampleValue()) * 100.0);
}

void ug_midi_player::on_plug_state_change(uint32_t time, connector* c, state_type s) {
    ug_base::on_plug_state_change(time, c, s);
    if (!c || clock <= settle_samples || !(flags & UGF_OPEN)) return;
    const int plug = c->destination->GetIndex();
    if (plug == pn_tempo && tracks_.division() != 0)
        set_tempo_from_input();
    else if (plug == pn_file_name)
        show_message("Filename change will take effect next time you push 'Play'");
}

void ug_midi_player::send(uint32_t word) {
    midi_record r;
    r.timestamp = clock;
    r.message = static_cast<int32_t>(word);
    midi_out_.send(r);
}

void ug_midi_player::midi(uint32_t word) {
    send(word);
}

void ug_midi_player::tempo(uint32_t microseconds_per_quarter) {
    if (!ignore_tempo_) SetTempo(smf_timing::bpm_of_tempo_event(microseconds_per_quarter));
}
