// A patch file's plug records are outside input: every pin index, direction
// and data type of the default instrument, set to values that name no pin,
// another pin or a kind the pin is not, gives an effect that plays notes or
// no effect at all, never a crash.
#include "tests/shell/shell_fixture.h"

#include "framework/message_box.h"
#include "engine/InterfaceObject.h"
#include "shell/corvalune_main.h"
#include "tools/patchbuilder/patch_builder.h"
#include "tools/patchwriter/patch_writer.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using qv::json::value;

VstIntPtr host_callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Calls fn on every plug record (a class node with a "pin"), in file order.
void for_each_plug(value& v, const std::function<void(value&)>& fn) {
    if (v.is_array()) {
        for (value& item : v.as_array()) for_each_plug(item, fn);
    } else if (v.is_object()) {
        if (v.find("class") && v.find("pin")) fn(v);
        for (auto& [key, item] : v.members()) for_each_plug(item, fn);
    }
}

// The skin's pictures hold no plug records: the hundreds of loads below
// would only decode them again and again.
void drop_skins(value& v) {
    if (v.is_array()) {
        for (value& item : v.as_array()) drop_skins(item);
    } else if (v.is_object()) {
        auto& m = v.members();
        std::erase_if(m, [](const value::member& k) { return k.first == "skin_block"; });
        for (auto& [key, item] : m) drop_skins(item);
    }
}

struct mutation {
    int plug;         // the n-th plug record
    std::string key;  // "pin", "direction" or "datatype"
    int64_t to;
};

std::vector<mutation> mutations_of(value& description, const std::string& field) {
    std::vector<mutation> out;
    int n = 0;
    for_each_plug(description, [&](value& plug) {
        for (auto& [key, v] : plug.members()) {
            if (key != field || !v.is_int()) continue;
            const int64_t was = v.as_int();
            std::vector<int64_t> to;
            // Out of range, and another valid value (the neighbour, and
            // for data types text, the one most unlike a sample stream).
            if (key == "pin")
                to = {-1, 0x7fff, was + 1};
            else if (key == "direction")
                to = {(was + 1) % 4, 7};
            else if (key == "datatype")
                to = {(was + 1) % 9, DT_TEXT, 99};
            for (int64_t t : to)
                if (t != was) out.push_back({n, key, t});
        }
        ++n;
    });
    return out;
}

void apply(value& description, const mutation& m) {
    int n = 0;
    for_each_plug(description, [&](value& plug) {
        if (n++ != m.plug) return;
        for (auto& [key, v] : plug.members())
            if (key == m.key) v = value::make_int(m.to, v);
    });
}

VstMidiEvent note(uint8_t status, uint8_t pitch, uint8_t velocity, int delta) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof e;
    e.deltaFrames = delta;
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = static_cast<char>(pitch);
    e.midiData[2] = static_cast<char>(velocity);
    return e;
}

// Opens the patch as a host does, plays a note through a few blocks and
// closes it. Answers the peak of the output, -1 when no effect was made.
float play(const std::string& library) {
    AEffect* e = corvalune_main_for(&host_callback, library.c_str());
    if (!e) return -1;
    auto call = [e](VstInt32 op, VstInt32 index, VstIntPtr v, void* ptr, float opt) {
        return e->dispatcher(e, op, index, v, ptr, opt);
    };
    call(effOpen, 0, 0, nullptr, 0);
    call(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    call(effSetBlockSize, 0, 128, nullptr, 0);
    call(effMainsChanged, 0, 1, nullptr, 0);
    std::vector<float> left(128), right(128);
    float peak = 0;
    float* outs[2] = {left.data(), right.data()};
    float* ins[2] = {left.data(), right.data()};
    for (int block = 0; block < 6; ++block) {
        if (block == 0 || block == 3) {
            VstMidiEvent ev = block == 0 ? note(0x90, 60, 100, 5) : note(0x80, 60, 0, 7);
            VstEvents list{};
            list.numEvents = 1;
            list.events[0] = reinterpret_cast<VstEvent*>(&ev);
            call(effProcessEvents, 0, 0, &list, 0);
        }
        e->processReplacing(e, ins, outs, 128);
        for (float x : left) peak = std::max(peak, std::fabs(x));
    }
    call(effMainsChanged, 0, 0, nullptr, 0);
    call(effClose, 0, 0, nullptr, 0);
    return peak;
}

} // namespace

class PlugLayoutMutation : public ::testing::TestWithParam<const char*> {};

TEST_P(PlugLayoutMutation, EveryFieldOfTheDefaultPatchIsSafe) {
    value clean = qv::patch::build_description(read_file(std::string(QV_SOURCE_DIR) + "/examples/default_instrument.json"));
    drop_skins(clean);
    value counting = clean;
    const std::vector<mutation> all = mutations_of(counting, GetParam());
    ASSERT_GT(all.size(), 20u);

    scratch_folder folder;
    const std::string library = folder.file("Mutant.so");
    qv::capturing_sink boxes;
    qv::message_sink* previous = qv::set_message_sink(&boxes);
    write_file(folder.file("Mutant.dat"), qv::patch::write_patch(clean));
    EXPECT_GT(play(library), 0.01f) << boxes.last_text();
    EXPECT_EQ(boxes.count(), 0u) << boxes.last_text();
    int refused = 0;
    for (const mutation& m : all) {
        SCOPED_TRACE("plug " + std::to_string(m.plug) + " " + m.key + " " + std::to_string(m.to));
        value d = clean;
        apply(d, m);
        write_file(folder.file("Mutant.dat"), qv::patch::write_patch(d));
        if (play(library) < 0) ++refused;
    }
    qv::set_message_sink(previous);
    std::printf("%zu mutations of \"%s\", %d refused at load\n", all.size(), GetParam(), refused);
}

INSTANTIATE_TEST_SUITE_P(Fields, PlugLayoutMutation, ::testing::Values("pin", "direction", "datatype"));
