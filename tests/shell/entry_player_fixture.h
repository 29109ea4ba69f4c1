#pragma once
// A patch description played in this process through the plug-in's entry
// point: a copy of the library with the real module set reads it from the
// ".dat" beside it. Host MIDI goes in before the block that holds its frame;
// audio and the MIDI the patch sends come back with their frames. Message
// boxes land in the player's sink.

#include "tests/shell/patch_library_fixture.h"

#include "framework/message_box.h"
#include "framework/vst2/vst2_abi.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CUG;
class QvVst;

struct entry_player {
    struct midi_event {
        int64_t frame;
        uint32_t word; // status | data1 << 8 | data2 << 16
        bool operator==(const midi_event&) const = default;
    };

    // Opened and resumed at 44100 Hz.
    entry_player(const std::string& name, const std::string& description, int block = 128);
    // The same, with before called once the library's copy and patch are in
    // place and before the plug-in starts.
    entry_player(const std::string& name, const std::string& description,
                 const std::function<void(const patch_library&)>& before, int block = 128);
    ~entry_player();
    entry_player(const entry_player&) = delete;
    entry_player& operator=(const entry_player&) = delete;

    using input = std::function<float(int64_t frame)>;
    // Plays blocks until frames more have been rendered; events at absolute
    // frames from the start, in order; the host inputs silent, or from the
    // functions of the absolute frame.
    void play(int64_t frames, const std::vector<midi_event>& in = {}, const input& in_left = nullptr,
              const input& in_right = nullptr);
    // The host's idle call: the engine's messages reach the UI side.
    void idle();
    // The document module of the top container with that title, or none.
    CUG* module(const char* title) const;
    QvVst* effect() const;

    qv::scoped_capture boxes; // first: the library shows boxes while it loads
    patch_library lib;
    size_t boxes_of_patch_tool = 0; // those shown while the patch tool built the patch
    AEffect* fx = nullptr;
    int block;
    int64_t rendered = 0;
    std::vector<float> left, right;
    std::vector<midi_event> midi_out;
};
