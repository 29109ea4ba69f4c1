// The patch tool's commands as a user meets them: the module reference,
// the answers to mistakes, and the files it writes.
#include "tools/patchwriter/json.h"
#include "tools/patchwriter/patch_writer.h"
#include "tools/qvpatch/module_notes.h"
#include "tools/qvpatch/player_marker.h"
#include "tools/qvhost/audio_measure.h"
#include "tools/qvhost/host_context.h"
#include "tools/qvhost/plugin_instance.h"
#include "tools/qvhost/sound_file.h"
#include "tools/qvpatch/qvpatch_command.h"
#include "test_paths.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In one read: the player is over a hundred megabytes in a sanitizer build,
// too many for a character at a time there.
std::string read_text(const std::string& path) {
    // Opening at the end makes tellg return the file's size, so the string is allocated once. A
    // file that cannot be opened reads as an empty string, the same as an empty file, so callers
    // that need the file to exist have to check for that.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::string text(static_cast<size_t>(in.tellg()), '\0');
    // The open left the read position at the end; without this seek the read would get no bytes
    // and the string would keep its zero filling.
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

// What one run of the tool gave. The text holds standard output and standard error together, and
// the code is -1 when the pipe could not be opened or the command did not exit normally.
struct tool_run {
    int code;
    std::string out;
};

// The program itself (its registry holds the shipped module types only),
// with the environment's assignments given first.
tool_run run_tool(const std::string& arguments, const std::string& environment = {}) {
    // The environment text is joined on as it stands, so it has to end in a space: "NAME=value "
    // makes an assignment for this one command. The shell splits the arguments at spaces, and 2>&1
    // lets a test look for errors and answers in one text.
    const std::string command = environment + std::string(QV_QVPATCH) + " " + arguments + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return {-1, {}};
    std::string out;
    char buf[4096];
    // Reading to the end before pclose keeps a tool with much output from blocking on a full pipe.
    // Appending by count keeps zero bytes too.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int status = pclose(p);
    // pclose returns a wait status, not the exit code: a tool that exits with 2 has that 2 packed
    // inside the status, and WEXITSTATUS takes it out.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The first line where two texts differ, for a readable failure.
std::string first_difference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string la, lb;
    // Each pass takes one line from both texts, so the loop ends once both have run out. Texts
    // that differ only in a last newline come out as "none", since getline gives the same lines
    // for both.
    for (int line = 1;; ++line) {
        const bool more_a = static_cast<bool>(std::getline(x, la));
        const bool more_b = static_cast<bool>(std::getline(y, lb));
        if (!more_a && !more_b) return "none";
        // The lines alone are not enough. For "a\n" against "a\n\n" both strings are empty in the
        // second pass, and only the two flags show that one text has a line more.
        if (la != lb || more_a != more_b)
            return "line " + std::to_string(line) + ":\n  committed: " + (more_a ? la : "(end)") +
                   "\n  registry:  " + (more_b ? lb : "(end)");
    }
}

} // namespace

// Compares three copies of the reference in two steps, with the built file in the middle: first
// the committed document against it, then what the tool prints now. The built file must not be
// empty, because read_text answers a missing file with an empty string and two missing files would
// then agree.
TEST(ModuleReference, CommittedFileIsWhatTheRegistryPrints) {
    const std::string committed = read_text(std::string(QV_SOURCE_DIR) + "/docs/modules.md");
    const std::string built = read_text(QV_MODULE_REFERENCE);
    ASSERT_FALSE(built.empty());
    // Comparing inside EXPECT_TRUE keeps gtest from printing both whole documents; the message
    // gives just the first line that differs.
    EXPECT_TRUE(committed == built) << "docs/modules.md differs from the registry at "
                                    << first_difference(committed, built)
                                    << "\n(cmake --build BUILD --target update_module_reference renews it)";
    const tool_run r = run_tool("--list-modules");
    EXPECT_EQ(r.code, 0);
    // The captured output includes standard error, so a stray warning from the tool fails this
    // comparison as well.
    EXPECT_TRUE(r.out == built) << "qvpatch --list-modules and the built file differ";
}

// Checks the JSON list in two ways: it must hold as many types as the Markdown form, and one known
// plug of one type must come out with its direction and datatype.
TEST(ModuleReference, JsonFormNamesEveryPlugWithItsTypeAndDefault) {
    const tool_run r = run_tool("--list-modules --json");
    ASSERT_EQ(r.code, 0) << r.out;
    const qv::json::value doc = qv::json::parse(r.out);
    // Set inside the loop and used after it, so it relies on as_array handing out elements that
    // live in doc. The loop does not stop at the match because it also counts the types.
    const qv::json::value* filter = nullptr;
    size_t count = 0;
    for (const qv::json::value& m : doc.find("modules")->as_array()) {
        ++count;
        if (m.find("id")->as_string() == "SV Filter") filter = &m;
    }
    // The same types as the Markdown form.
    const std::string markdown = read_text(QV_MODULE_REFERENCE);
    size_t headings = 0;
    // The newline and the space in the pattern limit the count to second-level headings: "\n## SV
    // Filter" matches, while "\n### " does not, since its third character after the newline is
    // another #.
    for (size_t at = markdown.find("\n## "); at != std::string::npos; at = markdown.find("\n## ", at + 1)) ++headings;
    EXPECT_EQ(count, headings);
    ASSERT_NE(filter, nullptr);
    bool found = false;
    for (const qv::json::value& p : filter->find("plugs")->as_array())
        if (p.find("name")->as_string() == "Low Pass") {
            found = true;
            EXPECT_EQ(p.find("direction")->as_string(), "out");
            EXPECT_EQ(p.find("datatype")->as_string(), "audio");
        }
    EXPECT_TRUE(found);
}

// A note whose type was renamed would fall silent: each names a type the
// tool lists, and shows under it. A type added without a note would say
// nothing of what it does: every listed type has one.
TEST(ModuleReference, EveryTypeHasANoteAndEveryNoteNamesAListedType) {
    const tool_run r = run_tool("--list-modules --json");
    ASSERT_EQ(r.code, 0) << r.out;
    const qv::json::value doc = qv::json::parse(r.out);
    // Maps each listed type to its note. A type without one is kept with an empty note, so that
    // the last loop can report it by name.
    std::map<std::string, std::string> listed;
    for (const qv::json::value& m : doc.find("modules")->as_array()) {
        const qv::json::value* note = m.find("note");
        listed[m.find("id")->as_string()] = note ? note->as_string() : "";
    }
    // With no ids at all the loop below would check nothing and the test would pass.
    ASSERT_FALSE(qv::patch::module_note_ids().empty());
    for (const std::string_view id : qv::patch::module_note_ids()) {
        const auto it = listed.find(std::string(id));
        // This has to be an ASSERT: the next line reads through the iterator, which must not be
        // the end of the map.
        ASSERT_NE(it, listed.end()) << id;
        EXPECT_EQ(it->second, qv::patch::module_note(id)) << id;
    }
    // The other direction: the loop above starts from the notes and cannot see a listed type that
    // has none.
    for (const auto& [id, note] : listed) EXPECT_FALSE(note.empty()) << "\"" << id << "\" has no note";
    EXPECT_TRUE(qv::patch::module_note("No Such Type").empty());
}

// Writes all plugs of a type into one string and compares it whole, so a plug that is added,
// dropped, moved or given another datatype fails, not just a missing one.
TEST(ModuleReference, EveryTypeShowsThePlugsANewModuleGetsItsFeaturesIncluded) {
    const tool_run r = run_tool("--list-modules --json");
    ASSERT_EQ(r.code, 0) << r.out;
    const qv::json::value doc = qv::json::parse(r.out);
    // Type: its plugs as name:direction:datatype:list, in order.
    const struct {
        const char* type;
        std::string plugs;
    } rows[] = {
        {"System Command2",
         "Trigger:in:bool:;Command:in:enum:,edit,explore,find,open,print,properties;Filename:in:text:;"},
        {"Bool Splitter", "In:in:bool:;Spare:out:bool:;"},
        {"Spring", "Normalised Value:out:float:;Mouse Down:out:bool:;Reset Value:in:float:;"},
        {"Image",
         "Animation Position:out:float:;Filename:in:text:bmp;Mouse Down:in:bool:;Frame Count:out:int:;"},
        // Features beside pins, numbered as wire ends number them.
        {"Paged Group", "Page:in:enum:Page 1,Page 2;Page Names:in:text:;"},
        {"Container", "Controls on Parent:in:bool:;Controls on Module:in:bool:;Ignore Program Change:in:bool:;"
                      "Spare:container io:audio:;Polyphony:parameter:enum:range 1,128;MIDI Automation:parameter:bool:;"
                      "Show Controls:parameter:enum:Off,On Panel,On Module;"},
    };
    for (const auto& row : rows) {
        // Stays in place when no listed type has the id, so the failure says so and cannot be
        // mistaken for a type with no plugs, which leaves the text cleared.
        std::string plugs = "(no such type)";
        for (const qv::json::value& m : doc.find("modules")->as_array()) {
            if (m.find("id")->as_string() != row.type) continue;
            plugs.clear();
            // Each plug adds four fields and a semicolon. The plug "Page" of direction "in" and
            // datatype "enum" with the list "Page 1,Page 2" becomes "Page:in:enum:Page 1,Page 2;".
            // The results of find are used unchecked, so every plug must carry all four members.
            for (const qv::json::value& p : m.find("plugs")->as_array())
                plugs += p.find("name")->as_string() + ":" + p.find("direction")->as_string() + ":" +
                         p.find("datatype")->as_string() + ":" + p.find("list")->as_string() + ";";
        }
        EXPECT_EQ(plugs, row.plugs) << row.type;
    }
}

// Calls the command inside the test process with two separate streams, so it can tell an answer on
// standard output from one on standard error, which run_tool merges. In these rows 2 stands for a
// wrong command line and 1 for a file or folder that does not serve.
TEST(PatchToolCommandLine, AnswersSayWhoseFaultItIs) {
    const std::string dir = testing::TempDir();
    // The process id keeps test programs that run at the same time from sharing the file.
    const std::string description = dir + "/qvpatch_answers_" + std::to_string(getpid()) + ".json";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the tool opens it. The other tests write their files in the same way.
    std::ofstream(description) << R"({"patch": {}})";
    const struct {
        std::vector<std::string> args;
        int code;
        const char* out;
        const char* err;
    } rows[] = {
        {{"--help"}, 0, "usage: qvpatch DESCRIPTION.json PATCH-FILE", ""},
        {{}, 2, "", "usage: qvpatch"},
        {{description}, 2, "", "expected a description and a patch file"},
        {{"--list-modules", "--yaml"}, 2, "", "not '--yaml'"},
        {{description, "/no/such/folder/out.dat"}, 1, "",
         "qvpatch: cannot write '/no/such/folder/out.dat': the folder '/no/such/folder' does not exist"},
        {{description, dir}, 1, "", "it is a folder"},
        {{dir + "/no_such.json", dir + "/out.dat"}, 1, "", "no_such.json: cannot open the description"},
    };
    for (const auto& r : rows) {
        std::ostringstream out, err;
        EXPECT_EQ(qv::patch::run_qvpatch(r.args, out, err), r.code) << err.str();
        EXPECT_NE(out.str().find(r.out), std::string::npos) << out.str();
        EXPECT_NE(err.str().find(r.err), std::string::npos) << err.str();
    }
    std::remove(description.c_str());
}

// Cuts each block fenced as json out of the README, writes it to a file and has the tool turn it
// into a patch, so an example that no longer works fails here with its line number.
TEST(PatchToolReadme, EveryJsonBlockIsADescriptionTheToolAccepts) {
    const std::string readme = read_text(std::string(QV_SOURCE_DIR) + "/README.md");
    // The opening fence includes its newline, so the position right after it is the first
    // character of the description.
    const std::string open = "```json\n", close = "```\n";
    int blocks = 0;
    for (size_t at = readme.find(open); at != std::string::npos; at = readme.find(open, at)) {
        at += open.size();
        const size_t end = readme.find(close, at);
        ASSERT_NE(end, std::string::npos) << "a JSON block without its end";
        const std::string line = std::to_string(std::count(readme.begin(), readme.begin() + at, '\n') + 1);
        const std::string dir = testing::TempDir();
        const std::string stem = dir + "/readme_block_" + std::to_string(getpid());
        const std::string json = stem + ".json", patch = stem + ".dat";
        std::ofstream(json) << readme.substr(at, end - at);
        const tool_run r = run_tool(json + " " + patch);
        EXPECT_EQ(r.code, 0) << "README.md line " << line << ": " << r.out;
        ++blocks;
        // Goes on from the closing fence. That fence cannot be taken for an opening one, as "json"
        // does not follow its backquotes.
        at = end;
    }
    // Without this, a README whose fences were written differently would give no blocks and the
    // test would pass having checked nothing.
    EXPECT_GT(blocks, 0);
}

namespace {

// A folder of its own for each test and each run (test runs of other
// builds may share the temporary folder), removed afterwards.
struct plugin_folder {
    // The destructor deletes the folder, so a copy of this object would delete it too early; the
    // tests keep one object each and pass only paths on.
    std::string path;
    explicit plugin_folder(const char* name)
        : path(testing::TempDir() + "/qvpatch_" + name + "_" + std::to_string(getpid())) {
        // Clears what a stopped run with the same process id may have left, since its destructor
        // never ran and old files would change what the tool answers.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    // Runs as well when a failed ASSERT leaves the test early, so the folder does not stay behind.
    ~plugin_folder() { std::filesystem::remove_all(path); }
    // Only builds the path and creates nothing. The name may hold folders of its own, as in
    // "vst/new".
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// Without --name the tool names what it makes after the description, so this one gives
// filter_effect.so and filter_effect.dat, the names the tests below look for.
const std::string effect_json = std::string(QV_SOURCE_DIR) + "/examples/filter_effect.json";

} // namespace

// Follows a plug-in from description to host: the tool makes it, its library must equal the player
// byte for byte, and qvhost must accept it in a run of its own. What sets one plug-in apart from
// another is thus the patch file, not the library.
TEST(PatchToolPlugin, MakesAPlugInThatAHostValidates) {
    plugin_folder folder("made");
    const tool_run r = run_tool("plugin " + effect_json + " " + folder.path + " --name My_Filter");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("made " + folder.file("My_Filter.so")), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("note:"), std::string::npos) << r.out;
    EXPECT_TRUE(read_text(folder.file("My_Filter.so")) == read_text(QV_PLAYER)) << "not a copy of the player";
    const std::string validate = std::string(QV_QVHOST) + " validate " + folder.file("My_Filter.so") +
                                 " --quick --seed 1 >/dev/null 2>&1";
    // std::system gives a wait status, which is 0 only when the shell ended normally with exit
    // code 0.
    EXPECT_EQ(std::system(validate.c_str()), 0) << validate;
    // Made again: its own files are replaced without asking.
    EXPECT_EQ(run_tool("plugin " + effect_json + " " + folder.path + " --name My_Filter").code, 0);
}

// For each starting state the tool runs twice: without --force it must refuse and leave the files
// as they were, and with --force it must put its own library in their place.
TEST(PatchToolPlugin, KeepsFilesItDidNotMakeUnlessForced) {
    plugin_folder folder("keeps");
    const std::string other = "another vendor's library";
    // The tool knows a player, and its own copies, by the marker: a small
    // stand-in shows the same as the real one (over 100 MB under the
    // sanitizers), which the other tests copy.
    plugin_folder players("keeps_player");
    // Kept in a second folder because the loop empties the first one before each row.
    const std::string player = players.file("corvalune_player.so");
    std::ofstream(player) << "a stand-in library holding " QV_PLAYER_MARKER;
    const std::string make = "plugin " + effect_json + " " + folder.path + " --player " + player;
    const struct {
        const char* what;
        std::vector<const char*> present;
    } rows[] = {
        {"a library of another plug-in", {"filter_effect.so"}},
        {"a patch file without its player", {"filter_effect.dat"}},
        {"a patch file beside another library", {"filter_effect.so", "filter_effect.dat"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The row before ended with --force and left a complete plug-in, which the tool replaces
        // without asking. Unless the folder is emptied, the next refusal would not come.
        std::filesystem::remove_all(folder.path);
        std::filesystem::create_directories(folder.path);
        for (const char* f : row.present) std::ofstream(folder.file(f)) << other;
        tool_run r = run_tool(make);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find("is not part of a plug-in qvpatch made; --force replaces it"), std::string::npos)
            << r.out;
        // With two files present both must be unchanged, so the tool has to decide before it
        // writes the first of them.
        for (const char* f : row.present) EXPECT_EQ(read_text(folder.file(f)), other) << f;
        r = run_tool(make + " --force");
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_TRUE(read_text(folder.file("filter_effect.so")) == read_text(player)) << "not a copy of the player";
    }
}

// Runs the plugin form on mistakes, which must end with 1 or 2, and on patches that can run
// commands or hold libraries, which are made with code 0 but come with a note.
TEST(PatchToolPlugin, RefusalsAndTheTrustNote) {
    plugin_folder folder("answers");
    const std::string bare = folder.file("bare.json"), command = folder.file("command.json");
    std::ofstream(bare) << R"({"patch": {"modules": [{"type": "Container"}]}})";
    std::ofstream(command) << R"({"document": {"unique_id": "QvCm"},
      "patch": {"modules": [{"type": "Container", "modules": [{"type": "OS Command"}]}]}})";
    const std::string opener = folder.file("opener.json");
    std::ofstream(opener) << R"({"document": {"unique_id": "QvOp"},
      "patch": {"modules": [{"type": "Container", "modules": [{"type": "System Command2"}]}]}})";
    // Every embedded library is named: module libraries, and plug-in
    // libraries by their extension or by their first bytes.
    const std::string libraries = folder.file("libraries.json");
    // The names cover different ways to be recognised: Reverb.DLL shows that the case of the
    // extension does not matter, and echo.bin has no library extension, so only its data can tell.
    // notes.txt is there to be left out; the sentence expected below does not name it.
    std::ofstream(libraries) << R"({"document": {"unique_id": "QvLb", "embedded_files": [
        {"class": "imbedded_file", "name": "gain.qvm", "data": "00"},
        {"class": "imbedded_file", "name": "Reverb.DLL", "data": "4d5a9000"},
        {"class": "imbedded_file", "name": "notes.txt", "text": "hello"},
        {"class": "imbedded_file", "name": "echo.bin", "data": "7f 45 4c 46 02"},
        {"class": "imbedded_file", "name": "delay.so", "data": "00"}]},
      "patch": {"modules": [{"type": "Container", "modules": [{"type": "OS Command"}]}]}})";
    const struct {
        std::string args;
        int code;
        const char* says;
    } rows[] = {
        {bare + " " + folder.path, 1, "a plug-in needs the \"document\" header"},
        {effect_json + " " + bare, 1, "cannot make the output folder"},
        {effect_json + " " + folder.path + " --player " + effect_json, 1, "is not the patch player library"},
        {effect_json + " " + folder.path + " --name ../x", 2, "cannot name a plug-in"},
        {effect_json, 2, "plugin takes a description and a folder"},
        {command + " " + folder.path, 0, "note: the patch holds an \"OS Command\""},
        {opener + " " + folder.path, 0, "note: the patch holds a \"System Command2\""},
        {libraries + " " + folder.path, 0,
         "note: the patch holds an \"OS Command\", the embedded module library gain.qvm and the embedded "
         "plug-in libraries Reverb.DLL, echo.bin and delay.so."},
    };
    for (const auto& row : rows) {
        const tool_run r = run_tool("plugin " + row.args);
        EXPECT_EQ(r.code, row.code) << row.args << "\n" << r.out;
        EXPECT_NE(r.out.find(row.says), std::string::npos) << r.out;
    }
    // The note also spells out the trust command with the path of the patch file just made. This
    // run replaces the files an earlier row made from the same description, which needs no
    // --force.
    EXPECT_NE(run_tool("plugin " + command + " " + folder.path).out.find("qvpatch trust " + folder.file("command.dat")),
              std::string::npos);
    // The refused description must leave no library behind, though later rows made others in the
    // same folder.
    EXPECT_FALSE(std::filesystem::exists(folder.file("bare.so")));
}

TEST(PatchToolPlugin, MakesAMissingFolderAndSaysWhatTheVendorAndProductFieldsDo) {
    plugin_folder folder("header");
    // Neither "vst" nor "new" exists yet, so the tool has to create two levels.
    const std::string description = folder.file("mine.json"), inside = folder.file("vst/new");
    std::ofstream(description) << R"({"document": {"unique_id": "QvMn", "vendor": "Ourselves", "product": "Thing"},
      "patch": {"modules": [{"id": "fx", "type": "Container", "title": "My Filter"}]}})";
    const tool_run r = run_tool("plugin " + description + " " + inside);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("made the folder " + inside + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("note: \"vendor\" shows only with the own-branding flag (4 in \"flags\"), which is now set"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("note: \"product\" has no effect"), std::string::npos) << r.out;
    {
        // Declared before the plug-in that takes it, so it is destroyed after it. The braces end
        // both before the tool runs again.
        qvhost::host_context host;
        qvhost::plugin_instance plugin(inside + "/mine.so", host);
        EXPECT_EQ(plugin.vendor(), "Ourselves");
        EXPECT_EQ(plugin.effect_name(), "My Filter") << "own branding: the title alone";
        EXPECT_EQ(plugin.product(), "");
    }
    // The patch form says the same; a vendor with the flag given needs no word.
    EXPECT_NE(run_tool(description + " " + folder.file("mine.dat")).out.find("note: \"vendor\""), std::string::npos);
    // 6 is 4 + 2, so the own-branding flag 4 is already set and the tool has nothing to add or
    // explain. "product" is left out because it would bring a note of its own.
    std::ofstream(description) << R"({"document": {"unique_id": "QvMn", "vendor": "Ourselves", "flags": 6},
      "patch": {"modules": [{"id": "fx", "type": "Container", "title": "My Filter"}]}})";
    const tool_run quiet = run_tool(description + " " + folder.file("mine.dat"));
    EXPECT_EQ(quiet.code, 0) << quiet.out;
    // Both output streams are in this text, so a successful run has to be wholly silent.
    EXPECT_EQ(quiet.out, "");
}

namespace {

// The gain test module's library as a description's "embedded_files".
std::string embedded_gain_library() {
    const std::string bytes = read_text(std::string(QV_BINARY_DIR) + "/tests/plugins/gain_module.qvm");
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // Two digits for each byte, high half first: 0xa5 gives c >> 4 = 10, "a", and c & 15 = 5, "5".
    // The loop variable must be unsigned, as a negative char would index before the table.
    for (unsigned char c : bytes) hex += {digits[c >> 4], digits[c & 15]};
    // The text starts with a comma, so it can only follow another member of the "document" object,
    // and it leaves closing that object to the caller.
    return R"(, "embedded_files": [{"class": "imbedded_file", "name": "gain_module.qvm", "data": ")" + hex + "\"}]";
}

// A tone through the gain test module into the left output, straight into
// the right one; the module library embedded when asked for.
std::string gain_description(const std::string& type, const std::string& in_plug, bool embedded) {
    // The right output carries the untouched tone as a reference for the left one. The type and
    // the plug name are parameters so that tests can misspell them, as in "test.gian" or "Signal
    // Inn".
    return R"({"version": 110000, "document": {"unique_id": "QvGm", "programs": 1, "flags": 2)" +
           (embedded ? embedded_gain_library() : "") +
           R"(}, "patch": {"modules": [{"id": "top", "type": "Container", "title": "Gain",
        "modules": [{"id": "tone", "type": "1 KHz Tone"},
                    {"id": "gain", "type": ")" + type + R"(", "values": {"Gain": "0.25"}}],
        "wires": [{"from": ["tone", "Signal Out"], "to": ["gain", ")" + in_plug + R"("]},
                  {"from": ["gain", "Signal Out"], "to": ["io", "Out Left"]},
                  {"from": ["tone", "Signal Out"], "to": ["io", "Out Right"]}]}]}})";
}

} // namespace

// The module libraries a description embeds (with --load-embedded), or
// those of a folder named on the command line, are the tool's as its own
// types are: their ids, plugs and wires are checked, a misspelt one gets
// the nearest; and the plug-in made plays the module.
TEST(PatchToolPlugin, ModulesOfTheLibrariesADescriptionEmbedsOrAFolderHoldsAreCheckedAndPlay) {
    plugin_folder folder("libraries");
    const std::string modules = folder.file("modules");
    std::filesystem::create_directories(modules);
    std::filesystem::copy_file(std::string(QV_BINARY_DIR) + "/tests/plugins/gain_module.qvm",
                               modules + "/gain_module.qvm");
    // Returns the path of the file it wrote, so a call can stand inside the command line that uses
    // the file.
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(folder.file(name)) << text;
        return folder.file(name);
    };
    // Run twice with the same text: without --modules the type is unknown, with it the patch is
    // written. The difference therefore comes from the folder alone.
    const std::string plain = write("plain.json", gain_description("test.gain", "Signal In", false));
    tool_run r = run_tool(plain + " " + folder.file("out.dat"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("no module type \"test.gain\""), std::string::npos) << r.out;
    r = run_tool(plain + " " + folder.file("out.dat") + " --modules " + modules);
    EXPECT_EQ(r.code, 0) << r.out;
    r = run_tool(write("typo.json", gain_description("test.gian", "Signal In", false)) + " " +
                 folder.file("out.dat") + " --modules " + modules);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("(did you mean \"test.gain\"?)"), std::string::npos) << r.out;
    r = run_tool("--list-modules --modules " + modules);
    EXPECT_NE(r.out.find("\n## test.gain\n"), std::string::npos);

    // Embedded: the plug-in made plays it once its patch file is trusted.
    r = run_tool("plugin " + write("Gain.json", gain_description("test.gain", "Signal In", true)) + " " +
                 folder.file("plugin") + " --load-embedded");
    ASSERT_EQ(r.code, 0) << r.out;
    // Points the configuration at the test's folder, so trusting the patch does not touch the
    // user's own settings. The trust command and the render need the same value, or the render
    // would not find the trust given.
    const std::string env = "XDG_CONFIG_HOME=" + folder.file("config") + " ";
    ASSERT_EQ(std::system((env + QV_QVPATCH + " trust " + folder.file("plugin/Gain.dat") + " >/dev/null").c_str()), 0);
    const std::string wav = folder.file("out.wav");
    ASSERT_EQ(std::system((env + QV_QVHOST + " render " + folder.file("plugin/Gain.so") + " -o " + wav +
                           " -s 0.3 -q >/dev/null 2>&1").c_str()),
              0);
    const qvhost::audio_buffer audio = qvhost::read_sound_file(wav);
    // Both channels are measured over the same stretch, inside the 0.3 s rendered and away from
    // its start.
    const double left = qvhost::peak_level(qvhost::channel_span(audio, 0, 0.1, 0.15));
    const double right = qvhost::peak_level(qvhost::channel_span(audio, 1, 0.1, 0.15));
    // Shows that the tone sounds at all, and keeps the division below away from zero.
    EXPECT_GT(right, 0.4);
    // The module's "Gain" of 0.25 must show in the ratio: with a right peak of 0.5, the left one
    // has to be 0.125 to within 0.00005.
    EXPECT_NEAR(left / right, 0.25, 1e-4);
}

// A description is outside input: the libraries it embeds run only when
// the user asks (--load-embedded), by the same rule in both forms. A
// library no module uses is not loaded; a module that may be a library's
// is refused unchecked, one line for each library left out, and nothing is
// written; asked, the library runs and its modules are checked.
TEST(PatchToolModuleLibraries, AnEmbeddedLibraryRunsOnlyWhenAskedFor) {
    plugin_folder folder("embedded_code");
    // The gain library creates the file named in this variable when its code runs, so the file's
    // existence tells whether the tool loaded it.
    const std::string mark = folder.file("ran"), env = "QV_TEST_LIBRARY_MARK=" + mark + " ";
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(folder.file(name)) << text;
        return folder.file(name);
    };
    const std::string unused = write("Unused.json", R"({"document": {"unique_id": "QvUn")" + embedded_gain_library() +
                                                        R"(}, "patch": {"modules": [{"id": "top", "type": "Container",
        "modules": [{"id": "tone", "type": "1 KHz Tone"}],
        "wires": [{"from": ["tone", "Signal Out"], "to": ["io", "Out Left"]}]}]}})");
    const std::string used = write("Used.json", gain_description("test.gain", "Signal In", true));
    const std::string typo = write("Typo.json", gain_description("test.gain", "Signal Inn", true));
    // The whole line with its newline, so the test pins the exact wording and not only the
    // outcome. It opens with the description's path as given on the command line.
    const std::string refusal = "qvpatch: " + used +
                                ": the embedded module library gain_module.qvm was not loaded, so its modules were "
                                "not checked (\"test.gain\" is no type the tool knows); --load-embedded loads the "
                                "embedded libraries to check them, which runs their code\n";
    const struct {
        std::string description, options;
        int code;
        std::string says;
        bool ran;
    } rows[] = {
        {unused, "", 0, "", false},
        {used, "", 1, refusal, false},
        {typo, " --load-embedded", 1, "has no plug \"Signal Inn\" (did you mean \"Signal In\"", true},
        {used, " --load-embedded", 0, "", true},
    };
    // Four rows in two forms make eight runs; the same expectations hold for both forms, which is
    // how the test shows that they follow one rule.
    for (const bool plugin : {false, true}) {
        for (const auto& row : rows) {
            const std::string stem = std::filesystem::path(row.description).stem().string();
            SCOPED_TRACE((plugin ? "plugin " : "patch ") + stem + row.options);
            // A mark left by the run before would make this one look as if it had loaded the
            // library.
            std::filesystem::remove(mark);
            const std::string vst = folder.file("vst/" + stem);
            // The files a successful run makes: a patch and a library for the plugin form, a patch
            // alone for the other.
            const std::vector<std::string> made = plugin ? std::vector<std::string>{vst + ".dat", vst + ".so"}
                                                         : std::vector<std::string>{folder.file(stem + ".dat")};
            const tool_run r = run_tool((plugin ? "plugin " + row.description + " " + folder.file("vst")
                                                : row.description + " " + made[0]) +
                                            row.options,
                                        env);
            EXPECT_EQ(r.code, row.code) << r.out;
            const size_t at = r.out.find(row.says);
            EXPECT_NE(at, std::string::npos) << r.out;
            // An empty text is found at every position, so the search for a repeat makes sense
            // only in rows that expect a message.
            if (!row.says.empty()) {
                EXPECT_EQ(r.out.find(row.says, at + 1), std::string::npos) << "said twice";
            }
            EXPECT_EQ(std::filesystem::exists(mark), row.ran);
            // A refused run must leave none of its files and a successful one must leave all of
            // them.
            for (const std::string& file : made) EXPECT_EQ(std::filesystem::exists(file), row.code == 0) << file;
            // Used.json runs twice in each form, and a file kept from one run would say nothing
            // about the next. Removing a file that is not there is no error.
            for (const std::string& file : made) std::filesystem::remove(file);
        }
    }
}

// A message about a library names the user's file, in the folder named or
// in the description, never the tool's temporary copy of it.
TEST(PatchToolModuleLibraries, MessagesNameTheUsersFileNotItsCopy) {
    // Gives the tool a library that cannot load, once from a folder and once embedded, and checks
    // the name in both messages: the path in the folder for the first, the name from the
    // description for the second.
    plugin_folder folder("library_names");
    const std::string modules = folder.file("modules"), out = folder.file("out.dat");
    std::filesystem::create_directories(modules);
    std::ofstream(modules + "/broken.qvm") << "not a library";
    // The second argument goes inside the "document" object right after "unique_id", so it has to
    // be blank or start with a comma.
    auto described = [&](const std::string& name, const std::string& files) {
        std::ofstream(folder.file(name)) << R"({"document": {"unique_id": "QvBr")" + files +
                                                R"(}, "patch": {"modules": [{"type": "Container"}]}})";
        return folder.file(name);
    };
    const std::string plain = described("plain.json", "");
    const std::string embedding = described(
        "embedding.json", R"(, "embedded_files": [{"class": "imbedded_file", "name": "sub/broken.qvm", "text": "x"}])");
    const struct {
        std::string args, name;
    } rows[] = {
        {plain + " " + out + " --modules " + modules, modules + "/broken.qvm"},
        {embedding + " " + out + " --load-embedded", "sub/broken.qvm"},
    };
    for (const auto& row : rows) {
        const tool_run r = run_tool(row.args);
        // The broken library does not stop the run, because the patch needs only a "Container",
        // which is one of the tool's own types.
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_NE(r.out.find("Can't load QVM Module("), std::string::npos) << r.out;
        // The brackets enclose the whole name, so a longer path that merely ends in
        // "sub/broken.qvm" does not pass.
        EXPECT_NE(r.out.find("(" + row.name + ")."), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("module library " + row.name + " gave no module the registry took"), std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("qvpatch_modules_"), std::string::npos) << r.out;
    }
}

// The plug-in plays the first container among the root's modules: a
// description with modules wired straight to the root's "io" has none, and
// the tool says so; a patch file without one makes the player say why it
// refuses to open.
TEST(PatchToolPlugin, APatchWithoutAContainerToPlayIsRefusedWithTheReason) {
    // Covers both places that catch the mistake: the tool refuses such a description and writes
    // nothing, and the player, given such a patch by hand, reports the reason through the host.
    plugin_folder folder("no_top");
    const std::string description = folder.file("Root.json");
    // The only container is switched off, so this checks that such a one does not count as
    // something to play, besides the oscillator wired straight to the root.
    std::ofstream(description) << R"({"document": {"unique_id": "QvRt"}, "patch": {
        "modules": [{"id": "osc", "type": "Oscillator"},
                    {"id": "off", "type": "Container", "switched_off": true}],
        "wires": [{"from": ["osc", "Audio Out"], "to": ["io", "Left"]}]}})";
    tool_run r = run_tool("plugin " + description + " " + folder.path);
    EXPECT_EQ(r.code, 1);
    // Column 46 is the brace that opens the "patch" object: 45 characters stand before it on the
    // first line of the description. A change to the header text moves the number.
    EXPECT_NE(r.out.find("line 1, column 46: the plug-in plays the first \"Container\" among the patch's modules "
                         "that is not switched off, and this patch has none"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(std::filesystem::exists(folder.file("Root.dat")));

    // Put together by hand, since the tool has just refused to make it. The library and the patch
    // file share the name Root, which is how they belong together.
    std::filesystem::copy_file(QV_PLAYER, folder.file("Root.so"));
    const std::vector<uint8_t> patch = qv::patch::write_patch(R"({"version": 110000, "document": {
        "unique_id": "QvRt", "root": {"class": "CContainer", "type": "Container", "title": "Main"}}})");
    // The length is given because the patch is binary and may hold zero bytes, and the binary mode
    // keeps its bytes unchanged.
    std::ofstream(folder.file("Root.dat"), std::ios::binary)
        .write(reinterpret_cast<const char*>(patch.data()), static_cast<std::streamsize>(patch.size()));
    // run_tool starts only qvpatch, so the host's run repeats its steps here: both streams in one
    // text, read to the end before pclose.
    FILE* p = popen((std::string(QV_QVHOST) + " info " + folder.file("Root.so") + " 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int status = pclose(p);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 5) << out;
    // The host's output must carry the player's own reason, not just the fact that the plug-in did
    // not open.
    EXPECT_NE(out.find("The patch holds no container to play"), std::string::npos) << out;
}
