// Saved state through the plug-in's entry point: bank and program chunks
// between instances and processes, for a patch whose document stores no
// keys for its per-program parameters (version 95310: the loader makes
// them), and chunks as hosts hand them back.
#include "tests/shell/patch_library_fixture.h"

#include "tools/qvhost/audio_measure.h"
#include "tools/qvhost/fx_file.h"
#include "tools/qvhost/host_error.h"
#include "tools/qvhost/host_context.h"
#include "tools/qvhost/plugin_instance.h"
#include "tools/qvhost/renderer.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace qvhost;

namespace {

// A tone through two level modules whose "Level" is kept per program, in a
// container with a program selector. Version 95310 stores the program names
// only.
const char* two_levels = R"({"version": 95310,
 "document": {"unique_id": "QvL2", "programs": 3, "flags": 2, "product": "Corvalune"},
 "patch": {"modules": [{"id": "levels", "type": "Container", "title": "Levels",
   "modules": [
     {"id": "tone", "type": "1 KHz Tone", "title": "Tone"},
     {"id": "first", "type": "Test Level", "title": "First"},
     {"id": "second", "type": "Test Level", "title": "Second"},
     {"id": "select", "type": "Patch Select", "title": "Programs"}],
   "wires": [{"from": ["tone", "Signal Out"], "to": ["first", "Signal"]},
             {"from": ["first", "Out"], "to": ["second", "Signal"]},
             {"from": ["second", "Out"], "to": ["io", "Out Left"]},
             {"from": ["second", "Out"], "to": ["io", "Out Right"]}],
   "programs": [{"name": "Quiet"}, {"name": "Full"}, {"name": "Off"}]}]}})";

// Normalised values per program of "First" and "Second".
const float set_values[3][2] = {{0.125f, 0.5f}, {0.75f, 0.25f}, {0.375f, 0.875f}};

void set_all(plugin_instance& p) {
    for (int program = 0; program < 3; ++program) {
        p.set_program(program);
        p.set_parameter(0, set_values[program][0]);
        p.set_parameter(1, set_values[program][1]);
    }
}

void expect_all(plugin_instance& p) {
    for (int program = 0; program < 3; ++program) {
        SCOPED_TRACE(program);
        p.set_program(program);
        EXPECT_FLOAT_EQ(p.parameter(0), set_values[program][0]);
        EXPECT_FLOAT_EQ(p.parameter(1), set_values[program][1]);
    }
}

} // namespace

TEST(CorvaluneSavedValues, BankChunkWithoutStoredKeysRestoresAnotherInstanceAndAnotherProcess) {
    patch_library lib("TwoLevels", two_levels);
    host_context host;
    plugin_instance a(lib.path, host), b(lib.path, host);
    ASSERT_EQ(a.parameter_name(0), "First");
    ASSERT_EQ(a.parameter_name(1), "Second");
    a.open();
    b.open();
    set_all(a);
    const std::vector<uint8_t> bank = a.get_chunk(false);
    ASSERT_FALSE(bank.empty());
    EXPECT_EQ(b.set_chunk(bank, false), 0);
    expect_all(b);
    EXPECT_EQ(b.get_chunk(false), bank);

    // The same settings made in a process of its own give the same chunk,
    // and it restores an instance here.
    std::string command = std::string(QV_QVHOST) + " chunk save " + lib.path + " " + lib.folder.file("bank.chunk");
    for (int program = 0; program < 3; ++program)
        command += " --program " + std::to_string(program) + " --param First=" +
                   std::to_string(set_values[program][0]) + " --param Second=" +
                   std::to_string(set_values[program][1]);
    ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0) << command;
    const std::string saved = read_file(lib.folder.file("bank.chunk"));
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.end()), bank);
    plugin_instance c(lib.path, host);
    c.open();
    EXPECT_EQ(c.set_chunk(std::vector<uint8_t>(saved.begin(), saved.end()), false), 0);
    expect_all(c);
}

TEST(CorvaluneSavedValues, ChunksAHostPadsWithZerosStillRestore) {
    patch_library lib("TwoLevels", two_levels);
    host_context host;
    plugin_instance a(lib.path, host);
    a.open();
    set_all(a);
    const std::vector<uint8_t> bank = a.get_chunk(false);
    a.set_program(1);
    const std::vector<uint8_t> preset = a.get_chunk(true);
    for (size_t pad : {1, 13, 64}) {
        SCOPED_TRACE(pad);
        plugin_instance b(lib.path, host);
        b.open();
        std::vector<uint8_t> padded = bank;
        padded.resize(bank.size() + pad, 0);
        EXPECT_EQ(b.set_chunk(padded, false), 0);
        expect_all(b);
        // The current program alone, into another program.
        padded = preset;
        padded.resize(preset.size() + pad, 0);
        b.set_program(2);
        EXPECT_EQ(b.set_chunk(padded, true), 0);
        EXPECT_FLOAT_EQ(b.parameter(0), set_values[1][0]);
        EXPECT_FLOAT_EQ(b.parameter(1), set_values[1][1]);
        EXPECT_EQ(b.program_name(2), "Full");
    }
}

namespace {

// The chunk with the one stored float equal to `was` replaced by `now`.
std::vector<uint8_t> with_float(std::vector<uint8_t> chunk, float was, float now) {
    uint8_t a[4], b[4];
    std::memcpy(a, &was, 4);
    std::memcpy(b, &now, 4);
    size_t found = 0, at = 0;
    for (size_t i = 0; i + 4 <= chunk.size(); ++i)
        if (std::memcmp(&chunk[i], a, 4) == 0) ++found, at = i;
    EXPECT_EQ(found, 1u);
    if (found == 1) std::memcpy(&chunk[at], b, 4);
    return chunk;
}

double level_of(const audio_buffer& a, double start, double length) {
    return rms_level(channel_span(a, 0, start, length)) / (0.5 / std::sqrt(2.0));
}

} // namespace

TEST(CorvaluneSavedValues, ValuesFromOutsideAreNumbersWithinTheRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    patch_library lib("TwoLevels", two_levels);
    host_context host;
    plugin_instance a(lib.path, host), b(lib.path, host);
    a.open();
    b.open();
    set_all(a);
    const std::vector<uint8_t> bank = a.get_chunk(false);
    b.set_chunk(bank, false);

    // A value that is not a number refuses the whole chunk.
    b.set_program(1);
    b.set_parameter(1, 0.0625f);
    const std::vector<uint8_t> before = b.get_chunk(false);
    b.set_chunk(with_float(bank, set_values[1][0], nan), false);
    EXPECT_EQ(b.get_chunk(false), before);
    EXPECT_EQ(b.parameter_display(0), "0.75");

    // One beyond the range restores as it is (the host sees at most the
    // top), and the rest with it.
    b.set_chunk(with_float(bank, set_values[1][0], 2.5f), false);
    EXPECT_FLOAT_EQ(b.parameter(0), 1.0f);
    EXPECT_EQ(b.parameter_display(0), "2.50");
    EXPECT_FLOAT_EQ(b.parameter(1), set_values[1][1]);
    b.set_program(2);
    EXPECT_FLOAT_EQ(b.parameter(0), set_values[2][0]);

    // From the host: not a number is ignored, beyond the range kept to it.
    b.set_parameter(0, nan);
    EXPECT_EQ(b.parameter_display(0), "0.38");
    b.set_parameter(0, 3.0f);
    EXPECT_EQ(b.parameter_display(0), "1.00");
    EXPECT_FLOAT_EQ(b.parameter(0), 1.0f);
    b.set_parameter(0, -2.0f);
    EXPECT_FLOAT_EQ(b.parameter(0), 0.0f);

    // Automation from the audio thread that is not a number: the level stays.
    b.set_parameter(0, 0.5f);
    b.set_parameter(1, 1.0f);
    render_options o;
    o.seconds = 1.0;
    o.changes = {{0.5, false, 0, nan}};
    const audio_buffer out = render(b, sequence_from_notes({}), o);
    EXPECT_NEAR(level_of(out, 0.1, 0.35), 0.5, 1e-3);
    EXPECT_NEAR(level_of(out, 0.6, 0.35), 0.5, 1e-3);
    EXPECT_EQ(b.parameter_display(0), "0.50");
}

// A host loading a program file hands over the file's name, then its chunk:
// when the chunk is damaged the host gives the old name back, and the load
// fails, so neither the name nor a value changes.
TEST(CorvaluneSavedValues, ADamagedChunkInAGoodProgramFileChangesNothing) {
    patch_library lib("TwoLevels", two_levels);
    host_context host;
    plugin_instance a(lib.path, host), b(lib.path, host);
    a.open();
    b.open();
    set_all(a);
    a.set_program(1);
    const fx_file good = fx_from_effect(a, false);
    ASSERT_EQ(good.program_name, "Full");
    set_all(b);
    b.set_program(0);
    const std::vector<uint8_t> before = b.get_chunk(false);

    fx_file not_a_number = good, cut = good, noise = good;
    not_a_number.chunk = with_float(good.chunk, set_values[1][0], std::numeric_limits<float>::quiet_NaN());
    cut.chunk.resize(good.chunk.size() / 2);
    for (size_t i = 16; i < noise.chunk.size(); ++i) noise.chunk[i] = static_cast<uint8_t>(i * 37 + 11);
    for (const auto& [what, file] : {std::pair{"not a number", not_a_number}, std::pair{"cut short", cut},
                                     std::pair{"noise behind its start", noise}}) {
        SCOPED_TRACE(what);
        EXPECT_THROW(fx_to_effect(b, decode_fx(encode_fx(file)), false), host_error);
        EXPECT_EQ(b.program_name(0), "Quiet");
        EXPECT_EQ(b.get_chunk(false), before);
    }
    fx_to_effect(b, decode_fx(encode_fx(good)), false);
    EXPECT_EQ(b.program_name(0), "Full");
    EXPECT_FLOAT_EQ(b.parameter(0), set_values[1][0]);
    EXPECT_FLOAT_EQ(b.parameter(1), set_values[1][1]);
}

namespace {

// A bank chunk of three programs as older builds wrote it for two_levels:
// no container parameters, the per-program "Level" of "Second" and "First"
// under keys drawn at random, each record a float type id (6), a count and
// the values.
std::vector<uint8_t> older_chunk(int32_t second_key, int32_t first_key) {
    std::vector<uint8_t> b;
    auto word = [&](int32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    };
    auto record = [&](int column) {
        word(6);
        word(3);
        for (const auto& program : set_values) {
            uint32_t v;
            std::memcpy(&v, &program[column], 4);
            word(static_cast<int32_t>(v));
        }
    };
    word(852172);
    word(0);
    word(2);
    word(std::min(second_key, first_key));
    word(std::max(second_key, first_key));
    word(3);
    for (const char* name : {"Quiet", "Full", "Off"}) {
        b.push_back(static_cast<uint8_t>(std::strlen(name)));
        b.insert(b.end(), name, name + std::strlen(name));
    }
    record(second_key < first_key ? 1 : 0);
    record(second_key < first_key ? 0 : 1);
    return b;
}

} // namespace

// Older builds gave each parameter the next draw of the process's generator
// (41, 18467, 6334, 26500, ...) in the order the loader makes them: "Second"
// first. Such a chunk, from the first or the second instance of a process,
// restores every value; keys that are no such run restore none.
TEST(CorvaluneSavedValues, BankChunksOfOlderBuildsRestore) {
    patch_library lib("TwoLevels", two_levels);
    host_context host;
    const struct {
        int32_t second_key, first_key;
        bool restores;
    } rows[] = {{41, 18467, true}, {6334, 26500, true}, {123, 456, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.second_key) + " " + std::to_string(r.first_key));
        plugin_instance p(lib.path, host);
        p.open();
        p.set_chunk(older_chunk(r.second_key, r.first_key), false);
        if (r.restores) {
            expect_all(p);
        } else {
            EXPECT_EQ(p.parameter_display(0), "1.00");
            EXPECT_EQ(p.parameter_display(1), "1.00");
        }
        EXPECT_EQ(p.program_name(1), "Full");
    }
}

namespace {

// Two_levels at a version, with "First" above 1.0 in the document: its own
// value, and in the programs too where the version stores program values;
// and a panel control's value in every program.
std::string levels_at(int version) {
    std::string programs = R"([{"name": "Quiet"}, {"name": "Full"}, {"name": "Off"}])";
    if (version > 95310)
        programs = R"([{"name": "Quiet", "values": {"first": {"Level": "2.5"}, "second": {"Level": "0.5"}}},
                       {"name": "Full", "values": {"first": {"Level": "7"}}}, {"name": "Off"}])";
    return "{\"version\": " + std::to_string(version) + R"(,
 "document": {"unique_id": "QvL2", "programs": 3, "flags": 2},
 "patch": {"modules": [{"id": "levels", "type": "Container", "title": "Levels",
   "modules": [
     {"id": "tone", "type": "1 KHz Tone", "title": "Tone"},
     {"id": "first", "type": "Test Level", "title": "First", "values": {"Level": "4"}},
     {"id": "second", "type": "Test Level", "title": "Second"},
     {"id": "select", "type": "Patch Select", "title": "Programs"},
     {"id": "knob", "type": "Slider", "title": "Knob", "value": "7.5"}],
   "wires": [{"from": ["tone", "Signal Out"], "to": ["first", "Signal"]},
             {"from": ["first", "Out"], "to": ["second", "Signal"]},
             {"from": ["second", "Out"], "to": ["io", "Out Left"]}],
   "programs": )" + programs + "}]}}";
}

} // namespace

// A stored value is the value: a bank or program chunk taken from a fresh
// instance, handed to another and taken again, is the same bytes, whatever
// version wrote the patch and however far the value lies from what a host
// sees (which is at most 1).
TEST(CorvaluneSavedValues, ChunksSurviveARoundTripFromTheFirstSaveAtEveryVersion) {
    for (int version : {9100, 95000, 95310, 95311, 95320, 95321, 95390, 95391, 95400, 95401, 95600, 95601, 110000}) {
        SCOPED_TRACE(version);
        patch_library lib("Levels", levels_at(version));
        host_context host;
        for (bool preset : {false, true}) {
            plugin_instance a(lib.path, host), b(lib.path, host);
            a.open();
            b.open();
            a.set_program(1);
            b.set_program(1);
            const std::vector<uint8_t> first = a.get_chunk(preset);
            ASSERT_FALSE(first.empty());
            ASSERT_EQ(b.set_chunk(first, preset), 0);
            EXPECT_EQ(b.get_chunk(preset), first) << (preset ? "preset" : "bank");
            EXPECT_EQ(b.parameter_display(0), version > 95310 ? "7.00" : "4.00");
            EXPECT_FLOAT_EQ(b.parameter(0), 1.0f) << "the host's view";
        }
    }
}
