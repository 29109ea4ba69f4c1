#include "modules/files/ug_midi_recorder.h"

#include "engine/QvAudioMaster.h"
#include "engine/file_write_stream.h"
#include "modules/files/smf_record_format.h"

#include <exception>
#include <new>

ug_midi_recorder::ug_midi_recorder() = default;

ug_midi_recorder::~ug_midi_recorder() {
    // Still open when destroyed: the file is completed all the same, so it
    // stays readable.
    CompleteFile(false);
}

ug_base* ug_midi_recorder::create_instance() {
    return new (std::nothrow) ug_midi_recorder;
}

void ug_midi_recorder::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.text_in("File Name", &file_name_).default_text("corvalu").range("mid").flags(IO_FILENAME).hint(
        "A MIDI (*.mid) file.");
    pins.midi_in("MIDI In", &midi_in_);
    pins.enum_in("Channel", &midi_in_.channel_filter)
        .default_text("-1")
        .list("All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16")
        .flags(IO_AUDIO_INPUT | IO_SETTING)
        .hint("MIDI Channel");
}

void ug_midi_recorder::open() {
    ug_midi_device::open();
    CreateFile();
}

bool ug_midi_recorder::CreateFile() {
    QvAudioMaster* e = get_engine();
    CString failure;
    if (!e->OpenFile(file_, file_name_, "mid", CFile::modeCreate | CFile::modeWrite | CFile::typeBinary,
                     &failure)) {
        show_message("File open error : " + failure);
        e->RequestStop();
        return false;
    }
    // Placeholders for the headers, written at completion.
    try {
        const auto placeholder = smf_record::header(0);
        file_.Write(placeholder.data(), placeholder.size());
    } catch (const std::exception&) {
        write_failed();
        return false;
    }
    stream_ = std::make_unique<file_write_stream>(e->GetFileWorker(), file_, ring_bytes);
    return true;
}

void ug_midi_recorder::on_midi(uint32_t time, uint32_t message) {
    if (!is_recording()) return;
    if (stream_->failed()) {
        write_failed();
        return;
    }
    const uint32_t ms = smf_record::milliseconds(time, get_engine()->GetSampleRate());
    uint8_t event[smf_record::max_event_bytes];
    const size_t n = smf_record::encode_event(message, ms - last_ms_, event);
    if (n == 0) return;
    // Offline the host waits for us, so a slow disk may slow the render
    // rather than end the recording.
    QvAudioMaster* e = get_engine();
    if (!(e->IsOfflineProcessing() ? stream_->append_waiting(event, n) : stream_->append(event, n))) {
        write_failed();
        return;
    }
    last_ms_ = ms;
}

void ug_midi_recorder::write_failed() {
    stopped_ = true;
    if (error_shown_) return;
    error_shown_ = true;
    show_message("Error writing file");
    if (QvAudioMaster* e = get_engine()) e->RequestStop();
}

void ug_midi_recorder::CompleteFile(bool report) {
    if (!file_.IsOpen()) return;
    // Every queued event first; then the file is ours again.
    bool written = !stream_ || stream_->finish();
    // The track is what reached the file: after a failed write the end of
    // track goes right behind the last whole write.
    const uint64_t events = stream_ ? stream_->bytes_written() : 0;
    stream_.reset();
    try {
        const auto& end = smf_record::end_of_track;
        file_.Seek(static_cast<int64_t>(smf_record::header_bytes + events), CFile::begin);
        file_.Write(end.data(), end.size());
        const auto header = smf_record::header(static_cast<uint32_t>(events + end.size()));
        file_.SeekToBegin();
        file_.Write(header.data(), header.size());
        file_.Close();
    } catch (const std::exception&) {
        written = false;
    }
    if (!written && report) write_failed();
}

void ug_midi_recorder::close() {
    CompleteFile(true);
    ug_midi_device::close();
}
