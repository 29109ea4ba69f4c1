#pragma once
// "MIDI Recorder": writes the MIDI reaching "MIDI In" (on its "Channel",
// -1 all) into a Standard MIDI File of one track timed in milliseconds of
// engine time (smf_record_format.h). The file is made when the module opens
// and completed when it closes, or when it is destroyed still open.
//
// The audio thread never touches the file: it encodes each event into a
// ring that the engine's file worker writes out (file_write_stream.h).
// Completion waits until the worker has written every queued event, then
// writes the headers. A full ring or a failed write shows "Error writing
// file" once and stops the recording and the engine.
//
// The file is a plain file name with ".mid" in the kind's folder, never
// opened through a symbolic link (QvAudioMaster::OpenFile).

#include "framework/CFile.h"
#include "modules/midi/ug_midi_device.h"

#include <cstdint>
#include <memory>

class file_write_stream;

class ug_midi_recorder : public ug_midi_device {
public:
    // Pin order, as stored patches rely on it.
    enum pin : int {
        pn_file_name,
        pn_midi_in,
        pn_channel,
    };
    // The ring holds this many bytes: seconds of dense MIDI.
    static constexpr size_t ring_bytes = 64 * 1024;

    ug_midi_recorder();
    ~ug_midi_recorder() override;

    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    // Build thread: creates the file.
    void open() override;
    // Build thread: completes the file.
    void close() override;
    void on_midi(uint32_t time, uint32_t message) override;

    bool is_recording() const { return stream_ != nullptr && !stopped_; }

private:
    bool CreateFile();
    // report: a failure shows its message (not from the destructor, when
    // the engine may be gone).
    void CompleteFile(bool report);
    // Once: the message and the engine's stop; nothing more is recorded.
    void write_failed();

    CString file_name_;
    CFile file_;
    std::unique_ptr<file_write_stream> stream_;
    uint32_t last_ms_ = 0;
    bool stopped_ = false;
    bool error_shown_ = false;
};
