/*
 * Answers the engine's file and message calls without a real application, and logs how the engine
 * drives a module. OpenFile resolves a path through MakeFullPath and falls back to the embedded
 * files, while take_messages drains the ring of messages meant for the UI. The recorder's
 * overrides log first and then pass events and commands on to ug_base, so the module still behaves
 * as a normal one.
 */
#include "ug_doubles_fixture.h"

#include "engine/helpers.h"
#include "engine/my_msg_que_stream.h"
#include "framework/CFile.h"

#include <memory>

#include <stdexcept>

CString test_application::MakeFullPath(const CString& name, const CString& kind) const {
    // An empty path tells OpenFile to skip the disk. With folder "/t" and kind "mid", "a" gives
    // "/t/a.mid" while "a.wav" keeps its own extension.
    if (folder.empty()) return CString();
    CString path = CString(folder) + "/" + name;
    if (file_extension(name).IsEmpty()) path += CString(".") + kind;
    return path;
}

CFile* test_application::OpenFile(const CString& name, const CString& kind, unsigned open_mode,
                                  qv::file_refusal* why) {
    std::unique_ptr<CFile> f = make_file ? make_file() : std::make_unique<CFile>();
    const CString path = MakeFullPath(name, kind);
    // Preset to fileNotFound so that a refusal can be reported even when there is no path and Open
    // never runs.
    CFileException error(CFileException::fileNotFound, path.IsEmpty() ? name : path);
    if (!path.IsEmpty() && f->Open(path, open_mode, &error)) return f.release();
    const auto embedded = files.find(name.c_str());
    if (embedded == files.end()) {
        if (why) *why = error.refusal();
        return nullptr;
    }
    return new CMemFile(static_cast<const uint8_t*>(embedded->second.data()), embedded->second.size());
}

std::vector<test_application::message> test_application::take_messages() {
    std::vector<message> out;
    my_msg_que_input_stream s(to_ui);
    while (to_ui.has_unread()) {
        message m{};
        m.handle = static_cast<qv::msg_handle>(s.read_int());
        m.id = s.read_int();
        // Only these two ids are read with a payload; unread payload of another id would be taken
        // for the next message's handle.
        if (m.id == fourcc("mbox")) {
            s.read_string(m.text);
            m.flags = s.read_int();
        } else if (m.id == fourcc("prnt")) {
            s.read_string(m.text);
        }
        out.push_back(m);
    }
    return out;
}

void recording_module::list_interface(InterfaceObjectArray& pins) {
    pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "In", DR_IN, DT_AUDIO, "0", "", 0, "", &in);
    pins.emplace_back(&a, pin_value_type::float32, "A", DR_IN, DT_FLOAT, "0", "", 0, "", nullptr);
    pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "",
                      &out);
    pins.emplace_back(&value, pin_value_type::float32, "Value", DR_OUT, DT_FLOAT, "0", "", 0, "", nullptr);
    pins.emplace_back(&b, pin_value_type::float32, "B", DR_IN, DT_FLOAT, "0", "", 0, "", nullptr);
}

void recording_module::handle_event(ug_event* e) {
    events.push_back({e->kind, e->timestamp, a, b});
    ug_base::handle_event(e);
}

void recording_module::on_command(int32_t command, int32_t argument) {
    commands.emplace_back(command, argument);
    ug_base::on_command(command, argument);
}

void recording_module::process_record(int offset, int count) {
    pieces.push_back({offset, count, clock});
    // Thrown after the piece is logged, so the failing piece can still be seen in pieces.
    if (throw_in_process) throw std::runtime_error("module failed");
    if (during) during(*this, offset, count);
}

void recording_module::process_static(int offset, int count) {
    pieces.push_back({offset, count, clock});
    // A countdown of 100 with pieces of 64 goes to 36, then -28, and the switch to process_sleep
    // comes after the second piece.
    sleep_countdown -= count;
    if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
}

void make_plugs(ug_base& m, QvAudioMaster& engine) {
    m.set_engine(&engine);
    // Counting and allocating work on the plugs, so these must be created first.
    m.create_plugs_from_pins();
    m.count_stream_plugs();
    m.allocate_plug_data();
}

void start_modules(QvAudioMaster& engine, std::initializer_list<ug_base*> modules) {
    engine.Start(nullptr);
    for (ug_base* m : modules) {
        m->set_engine(&engine);
        m->open();
    }
}
