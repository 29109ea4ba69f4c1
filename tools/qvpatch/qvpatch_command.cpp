/*
 * Parses the qvpatch command line, runs the chosen command and turns its outcome into an exit
 * code. run_qvpatch picks --help, list_modules, plugin or trust_command by the first argument and
 * takes anything else as a description and a patch file for make_patch. Both list_modules and
 * make_patch build their whole result in memory before replace_file is called, so a failed build
 * never reaches the output file. A wrong command line travels up to run_qvpatch as
 * bad_command_line, while those two report their other failures themselves and answer 1.
 */
#include "tools/qvpatch/qvpatch_command.h"

#include "engine/ModuleRegistry.h"
#include "framework/utf8_path.h"
#include "tools/common/replacing_file.h"
#include "tools/patchbuilder/patch_builder.h"
#include "tools/qvpatch/module_libraries.h"
#include "tools/qvpatch/module_reference.h"
#include "tools/qvpatch/plugin_maker.h"
#include "tools/qvpatch/trust_command.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>

namespace qv::patch {

namespace {

// Goes to out for --help with exit code 0, and to err after the message of a bad_command_line with
// exit code 2. It is written by hand, so a change to an option in the parsers below needs the same
// change here.
const char* const usage = R"(usage: qvpatch DESCRIPTION.json PATCH-FILE [--load-embedded] [--modules FOLDER]
       qvpatch plugin DESCRIPTION.json FOLDER [--name NAME] [--force] [--player FILE] [--load-embedded]
                      [--modules FOLDER]
       qvpatch --list-modules [--json] [--modules FOLDER] [FILE]
       qvpatch trust PATCH-FILE
       qvpatch --help
  DESCRIPTION.json PATCH-FILE  turn a patch description into a patch file
  plugin                       make a plug-in in FOLDER (made when missing): NAME.dat (the patch)
                               and NAME.so (a copy of the patch player, which plays the .dat
                               named after it); NAME defaults to the description's file name;
                               files there that are not of a plug-in qvpatch made are kept
                               unless --force. Hosts list it by its effect name: the top
                               container's title and " - Corvalune"
  --list-modules               print every module type with its plugs (Markdown, or
                               JSON with --json), to FILE when given
  trust                        let this patch file, as it is now, run its module libraries
                               and commands: its SHA-256 joins your list of trusted patches
  --load-embedded              load the module libraries (*.qvm, *.qvp) the description
                               embeds, so that their modules are checked; loading runs
                               their code. Without it none runs, and a description that
                               embeds one and names a module type the tool does not know
                               is refused, unchecked
  --modules FOLDER             load the module libraries (*.qvm, *.qvp) of FOLDER, so that
                               their modules can be described and listed; loading runs
                               their code. An embedded library loaded too replaces one of
                               the same name there
exit codes: 0 done, 1 failed, 2 bad command line
)";

// A type of its own so that run_qvpatch can tell a wrong command line (2) from a failure (1).
// Throw it outside the try blocks of list_modules and make_patch: it is a std::exception too, and
// their handlers would turn it into a 1.
struct bad_command_line : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string read_description(const std::string& path) {
    std::ifstream in(qv::utf8_path(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot open the description");
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("cannot read the description");
    return text;
}

int list_modules(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool json = false;
    std::string file, modules;
    // Starts at 1 because args[0] is "--list-modules" itself. A --modules with nothing after it
    // fails the bounds test, cannot pass as a file because of its dash, and so ends in the throw,
    // as does a second file name.
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--json")
            json = true;
        else if (args[i] == "--modules" && i + 1 < args.size())
            modules = args[++i];
        else if (file.empty() && !args[i].empty() && args[i][0] != '-')
            file = args[i];
        else
            throw bad_command_line("--list-modules takes --json, --modules FOLDER and a file, not '" + args[i] + "'");
    }
    std::string text;
    try {
        // A listing has no description, so an empty document stands in for one and embedded
        // loading is off. The object stays in scope until the text is complete, as the registry is
        // read while it lives.
        const module_libraries libraries(json::parse("{}"), false, modules);
        const ModuleRegistry& registry = ModuleRegistry::Instance();
        text = json ? module_reference_json(registry) : module_reference_markdown(registry);
    } catch (const std::exception& e) {
        err << "qvpatch: " << e.what() << "\n";
        return 1;
    }
    if (file.empty()) {
        out << text;
        return 0;
    }
    try {
        qv::tools::replace_file(file, text.data(), text.size());
    } catch (const std::exception& e) {
        err << "qvpatch: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

int plugin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    plugin_request request;
    std::vector<std::string> positional;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Steps i past the value, so that the loop does not take it for a positional. With "plugin
        // d.json out --name x", i is 3 at --name; value() answers args[4] and leaves i at 4, and
        // positional holds just d.json and out.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw bad_command_line("option " + a + " needs a value");
            return args[++i];
        };
        if (a == "--name")
            request.name = value();
        else if (a == "--player")
            request.player = value();
        else if (a == "--modules")
            request.modules = value();
        else if (a == "--force")
            request.force = true;
        else if (a == "--load-embedded")
            request.load_embedded = true;
        else if (!a.empty() && a[0] == '-')
            throw bad_command_line("unknown option '" + a + "'");
        else
            positional.push_back(a);
    }
    if (positional.size() != 2) throw bad_command_line("plugin takes a description and a folder");
    request.description = positional[0];
    request.folder = positional[1];
    return make_plugin(request, out, err);
}

int make_patch(const std::string& description, const std::string& patch_file, bool load_embedded,
               const std::string& modules, std::ostream& out, std::ostream& err) {
    std::vector<uint8_t> bytes;
    std::vector<std::string> notes;
    try {
        const std::string text = read_description(description);
        const json::value doc = json::parse(text);
        // Built before build_patch runs and kept in scope until it returns, so that modules from
        // these libraries can be checked. When refuse_unchecked answers true, the command ends
        // here and the patch file stays as it was.
        const module_libraries libraries(doc, load_embedded, modules, &notes);
        if (libraries.refuse_unchecked(doc, description, err)) return 1;
        // The second argument is the folder part of the description's path: "songs/a.json" gives
        // "songs", and a bare "a.json" gives an empty string.
        bytes = build_patch(text, qv::utf8_text(qv::utf8_path(description).parent_path()), &notes);
    } catch (const std::exception& e) {
        err << "qvpatch: " << description << ": " << e.what() << "\n";
        return 1;
    }
    try {
        qv::tools::replace_file(patch_file, bytes);
    } catch (const std::exception& e) {
        err << "qvpatch: " << e.what() << "\n";
        return 1;
    }
    for (const std::string& note : notes) out << "note: " << note << "\n";
    return 0;
}

} // namespace

int run_qvpatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
            out << usage;
            return 0;
        }
        if (!args.empty() && args[0] == "--list-modules") return list_modules(args, out, err);
        if (!args.empty() && args[0] == "plugin") return plugin(args, out, err);
        if (!args.empty() && args[0] == "trust")
            return trust_command(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
        std::vector<std::string> positional;
        std::string modules;
        bool load_embedded = false;
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--load-embedded") {
                load_embedded = true;
            } else if (args[i] == "--modules") {
                if (i + 1 >= args.size()) throw bad_command_line("option --modules needs a value");
                modules = args[++i];
            } else {
                positional.push_back(args[i]);
            }
        }
        // An unknown option lands among the positionals, so "--bogus a.json" is refused for its
        // leading dash and "a.json b.dat --bogus" for its count of three.
        if (positional.size() != 2 || positional[0].empty() || positional[0][0] == '-')
            throw bad_command_line(args.empty() ? "no description given" : "expected a description and a patch file");
        return make_patch(positional[0], positional[1], load_embedded, modules, out, err);
    } catch (const bad_command_line& e) {
        err << "qvpatch: " << e.what() << "\n" << usage;
        return 2;
    }
}

} // namespace qv::patch
