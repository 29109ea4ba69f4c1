// qvhost chunk, fxp and fxb: an effect's state saved to files and loaded
// from them.

#include "framework/number_text.h"
#include "tools/qvhost/commands.h"
#include "tools/qvhost/fx_file.h"
#include "tools/qvhost/host_error.h"
#include "tools/qvhost/state_steps.h"

#include <ostream>

namespace qvhost {

namespace {

// Saves an effect's program or bank to a file, or loads one back, as a raw chunk or in the fxp and
// fxb formats. The three public commands differ only in the file_kind they hand to
// run_state_command, which parses, opens the effect, applies the set-up steps and then takes the
// save or the load branch. The kind picks the encoding, while the preset flag picks between one
// program and the whole bank.
enum class file_kind { chunk, fxp, fxb };

const char* command_name(file_kind k) {
    return k == file_kind::chunk ? "chunk" : k == file_kind::fxp ? "fxp" : "fxb";
}

int run_state_command(file_kind kind, const command_args& args, std::ostream& out) {
    const std::string usage = std::string("qvhost ") + command_name(kind) + " save|load PLUGIN.so FILE" +
                              (kind == file_kind::chunk ? " [--preset]" : "") + " [set-up options]";
    option_reader opts(args);
    std::string verb, path, file;
    // fxp means a program, while fxb and chunk start as a bank. Only chunk accepts --preset and
    // --bank, and the last one given wins.
    bool preset = kind == file_kind::fxp;
    state_steps setup;
    while (opts.next()) {
        if (opts.is("--help", "-h")) {
            out << "usage: " << usage << "\n" << state_steps::help_text();
            return 0;
        } else if (kind == file_kind::chunk && opts.is("--preset"))
            preset = true;
        else if (kind == file_kind::chunk && opts.is("--bank"))
            preset = false;
        else if (setup.read(opts)) {
        } else if (opts.is_positional() && verb.empty())
            verb = opts.current();
        else if (opts.is_positional() && path.empty())
            path = opts.current();
        else if (opts.is_positional() && file.empty())
            file = opts.current();
        else
            opts.unknown();
    }
    // Positional arguments fill verb, path and file in that order, so a forgotten verb puts the
    // library path in its place and is caught here.
    if ((verb != "save" && verb != "load") || path.empty() || file.empty())
        throw host_error(exit_code::usage, "usage: " + usage);

    host_context host;
    plugin_instance plugin(path, host);
    plugin.open();
    plugin.set_sample_rate(host.sample_rate);
    plugin.set_block_size(host.block_size);
    // Runs before both branches: a save captures the state these steps produce, and a load comes
    // on top of them.
    setup.apply(plugin);
    const char* what = preset ? "program" : "bank";

    if (verb == "save") {
        std::vector<uint8_t> bytes;
        if (kind == file_kind::chunk) {
            bytes = plugin.get_chunk(preset);
            // An empty chunk ends the command before the write, so an existing file is not
            // replaced by an empty one.
            if (bytes.empty())
                throw host_error(exit_code::failure, std::string("the effect gave no ") + what + " chunk");
        } else {
            // The fx functions take a flag for the bank, the opposite of preset, hence the
            // negation here and in the load.
            bytes = encode_fx(fx_from_effect(plugin, !preset));
        }
        write_file_bytes(file, bytes);
        out << qv::format_c("saved a %s %s of %zu bytes to ", what,
                            kind == file_kind::chunk ? "chunk" : "file", bytes.size())
            << file << "\n";
        return 0;
    }

    const std::vector<uint8_t> bytes = read_file_bytes(file);
    VstIntPtr answer = 0;
    try {
        answer = kind == file_kind::chunk ? chunk_to_effect(plugin, bytes, preset)
                                          : fx_to_effect(plugin, decode_fx(bytes), !preset);
    } catch (const host_error& e) {
        // Puts the file name in front of the message and keeps the exit code. This covers decoding
        // as well as handing the state to the effect.
        throw host_error(e.code(), file + ": " + e.what());
    }
    // The effect's answer is only shown; the command returns 0 whatever it is.
    out << qv::format_c("loaded a %s %s of %zu bytes; the effect answered %lld\n", what,
                        kind == file_kind::chunk ? "chunk" : "file", bytes.size(),
                        static_cast<long long>(answer));
    // Lists the programs and parameters after the load, so the user can see what the file changed.
    print_programs_and_parameters(plugin, out);
    return 0;
}

} // namespace

int run_chunk(const command_args& args, std::ostream& out, std::ostream&) {
    return run_state_command(file_kind::chunk, args, out);
}

int run_fxp(const command_args& args, std::ostream& out, std::ostream&) {
    return run_state_command(file_kind::fxp, args, out);
}

int run_fxb(const command_args& args, std::ostream& out, std::ostream&) {
    return run_state_command(file_kind::fxb, args, out);
}

} // namespace qvhost
