// Files a patch names, hostile ones, through the real entry point: a copy
// of the library playing a ".dat" beside it, run by the host tool in a
// process of its own. Where a bank, a WAV file, a MIDI file, the ".dat", a
// skin's font file or a skin picture should be there is a FIFO (which
// blocks whoever opens it to read), or a file beyond the bounds. Every
// command finishes (a run still going after a minute is killed and fails),
// the command that reads the file says once why it refuses it, naming it,
// the rest of the patch plays, and nothing on disk changes.
#include "tests/shell/patch_library_fixture.h"

#include "tools/patchbuilder/patch_builder.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>

namespace fs = std::filesystem;

namespace {

struct tool_run {
    int code = -1;
    std::string output; // standard output and error
};

tool_run run_qvhost(const std::string& args) {
    tool_run r;
    // A hang is what is looked for: it is ended, not waited for.
    if (std::FILE* p = popen(("timeout -s KILL 60 " + std::string(QV_QVHOST) + " " + args + " 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
        const int status = pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return r;
}

// Every entry under the folder: its kind, size and last change.
using listing = std::map<std::string, std::tuple<int, uintmax_t, int64_t>>;
listing list_folder(const fs::path& folder) {
    listing l;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        l[fs::relative(e.path(), folder).string()] = {int(st.st_mode & S_IFMT), uintmax_t(st.st_size),
                                                      int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }
    return l;
}

// The lines that hold both texts.
int lines_with(const std::string& text, const std::string& a, const std::string& b) {
    int n = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + at, end - at);
        n += line.find(a) != line.npos && line.find(b) != line.npos;
        at = end + 1;
    }
    return n;
}

// A sine oscillator to both outputs, on a panel; more modules go beside it.
std::string description(const std::string& modules, const std::string& wires) {
    return R"({"document": {"unique_id": "QvOf", "flags": 2, "programs": 1, "panel": [160, 120]},
 "patch": {"modules": [{"id": "synth", "type": "Container", "title": "Synth",
  "modules": [{"id": "osc", "type": "Oscillator", "title": "Tone"})" +
           modules + R"(],
  "wires": [{"from": ["osc", "Audio Out"], "to": ["io", "Out Left"]},
            {"from": ["osc", "Audio Out"], "to": ["io", "Out Right"]})" +
           wires + "]}]}}";
}

std::string soundfont_player(const std::string& path) {
    return description(R"(, {"id": "voices", "type": "Container", "title": "Voices", "values": {"Polyphony": "2"},
      "modules": [{"id": "sf", "type": "Soundfont Player", "title": "Bank", "value": ")" +
                           path + R"("}],
      "wires": [{"from": ["io", "MIDI In"], "to": ["sf", "MIDI In"]}]})",
                       R"(, {"from": ["io", "MIDI In"], "to": ["voices", "MIDI In"]})");
}

std::string wave_player(const std::string& path) {
    return description(R"(, {"id": "wave", "type": "Wave Player", "title": "Player", "values": {"File Name": ")" +
                           path + R"("}})",
                       R"(, {"from": ["wave", "Left Out"], "to": ["io", "Out Left"]})");
}

std::string midi_player(const std::string& path) {
    return description(R"(, {"id": "midi", "type": "MIDI Player", "title": "Song", "values": {"File Name": ")" +
                           path + R"("}})",
                       R"(, {"from": ["midi", "MIDI Out"], "to": ["io", "MIDI Out"]})");
}

// A file whose bytes are a hole: the size is claimed, nothing is stored.
void sparse_file(const fs::path& path, uintmax_t size, const std::vector<uint8_t>& head = {}) {
    write_file(path.string(), head);
    fs::resize_file(path, size);
}

enum command { info = 1, render = 2, editor = 4 };

struct hostile_case {
    const char* name;
    // Makes the patch (none: the case makes the ".dat" itself) in the
    // library's folder; answers the file it plants there.
    std::function<std::string(const fs::path& folder, std::string& patch)> plant;
    const char* said;  // why the refusal says, beside the file's name
    int reading;       // the commands that read the file
    bool no_effect;    // the effect cannot open without it
};

} // namespace

TEST(OutsideFiles, AFileThatIsNoneOrTooLargeIsRefusedOnceWithWhyAndTheRestPlays) {
    auto fifo = [](const fs::path& p) {
        fs::create_directories(p.parent_path());
        EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0) << p;
        return p.string();
    };
    const hostile_case cases[] = {
        {"a FIFO as the bank",
         [&](const fs::path& f, std::string& patch) {
             const std::string planted = fifo(f / "pipe.sf2");
             patch = soundfont_player(planted);
             return planted;
         },
         "not a regular file", info | render | editor, false},
        {"a FIFO as the WAV file",
         [&](const fs::path& f, std::string& patch) {
             const std::string planted = fifo(f / "pipe.wav");
             patch = wave_player(planted);
             return planted;
         },
         "not a regular file", render | editor, false},
        {"a FIFO as the MIDI file",
         [&](const fs::path& f, std::string& patch) {
             const std::string planted = fifo(f / "pipe.mid");
             patch = midi_player(planted);
             return planted;
         },
         "not a regular file", render | editor, false},
        {"a FIFO as the patch file",
         [&](const fs::path& f, std::string& patch) {
             patch.clear();
             return fifo(f / "hostile.dat");
         },
         "not a regular file", info | render | editor, true},
        {"a FIFO as the skin's font file",
         [&](const fs::path& f, std::string& patch) {
             patch = description("", "");
             return fifo(f / "skins/default/global.txt");
         },
         "not a regular file", info | render | editor, false},
        {"a FIFO as the skin's background",
         [&](const fs::path& f, std::string& patch) {
             patch = description("", "");
             return fifo(f / "skins/default/background.png");
         },
         "not a regular file", editor, false},
        {"a 2 GB bank",
         [&](const fs::path& f, std::string& patch) {
             // The form and its sample data claimed; the rest never read.
             std::vector<uint8_t> head = {'R', 'I', 'F', 'F', 0xF4, 0xFF, 0xFF, 0x7F, 's', 'f', 'b', 'k',
                                          'L', 'I', 'S', 'T', 0xE8, 0xFF, 0xFF, 0x7F, 's', 'd', 't', 'a',
                                          's', 'm', 'p', 'l', 0xDC, 0xFF, 0xFF, 0x7F};
             sparse_file(f / "big.sf2", 0x7FFFFFFCu, head);
             patch = soundfont_player((f / "big.sf2").string());
             return (f / "big.sf2").string();
         },
         "2147483612 bytes of sample data, above the limit of 1073741824 bytes", info | render | editor, false},
        {"a 3 GB patch file",
         [&](const fs::path& f, std::string& patch) {
             patch.clear();
             sparse_file(f / "hostile.dat", uintmax_t(3) << 30);
             return (f / "hostile.dat").string();
         },
         "3221225472 bytes, above the limit of 268435456 bytes", info | render | editor, true},
        {"a 30000 x 30000 background",
         [&](const fs::path& f, std::string& patch) {
             // Signature and header; a real one's data would not be needed either.
             const std::vector<uint8_t> png = {0x89, 'P',  'N',  'G',  0x0D, 0x0A, 0x1A, 0x0A, 0,    0,    0,
                                               13,   'I',  'H',  'D',  'R',  0,    0,    0x75, 0x30, 0,    0,
                                               0x75, 0x30, 8,    6,    0,    0,    0};
             fs::create_directories(f / "skins/default");
             write_file((f / "skins/default/background.png").string(), png);
             patch = description("", "");
             return (f / "skins/default/background.png").string();
         },
         "30000 x 30000 pixels, above the limit of 16777216 pixels", editor, false},
    };
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.name);
        patch_library lib("hostile", description("", ""));
        fs::remove(lib.folder.path / "hostile.dat");
        std::string patch;
        std::string planted = c.plant(lib.folder.path, patch);
        if (!patch.empty()) write_file(lib.folder.file("hostile.dat"), qv::patch::build_patch(patch));
        // Named as the system writes paths, as the file was looked for.
        const std::string named = planted;
        const listing before = list_folder(lib.folder.path);

        scratch_folder out;
        write_file(out.file("script.txt"), std::string("render 0.2\n"));
        const struct {
            command which;
            std::string args;
        } runs[] = {
            {info, "info " + lib.path},
            {render, "render " + lib.path + " -o " + out.file("out.wav") + " -s 0.3 -q"},
            {editor, "editor " + lib.path + " --script " + out.file("script.txt") + " --png " + out.file("panel.png")},
        };
        for (const auto& r : runs) {
            SCOPED_TRACE(r.args);
            const tool_run done = run_qvhost(r.args);
            ASSERT_NE(done.code, -1) << "did not finish\n" << done.output;
            EXPECT_EQ(done.code, c.no_effect ? 5 : 0) << done.output;
            EXPECT_EQ(lines_with(done.output, c.said, c.said), (c.reading & r.which) ? 1 : 0) << done.output;
            EXPECT_EQ(lines_with(done.output, named, c.said), (c.reading & r.which) ? 1 : 0) << done.output;
            if (c.no_effect) continue;
            // The tone plays on.
            if (r.which == render) {
                EXPECT_EQ(done.output.find("-inf dBFS"), std::string::npos) << done.output;
            }
            if (r.which == editor) {
                EXPECT_TRUE(fs::exists(out.file("panel.png"))) << done.output;
            }
        }
        EXPECT_EQ(list_folder(lib.folder.path), before);
    }
}
