// qvhost info: what a user checks first about an effect.

#include "framework/number_text.h"
#include "tools/qvhost/commands.h"
#include "tools/qvhost/host_error.h"
#include "tools/qvhost/plugin_instance.h"
#include "tools/qvhost/state_steps.h"

#include <ostream>

namespace qvhost {

namespace {

// Loads one effect, brings it to the state the set-up options ask for and prints its identity,
// flags, category, programs and parameters as aligned text. run_info drives this: it reads the
// arguments, opens the plugin_instance and passes raw AEffect fields through small formatters that
// show a number beside its meaning. Printing starts after opening and set-up, so the listing shows
// the effect as those steps left it. print_programs_and_parameters stands outside the anonymous
// namespace because the state commands print the same list after a load.
std::string flag_names(VstInt32 flags) {
    static const struct {
        VstInt32 bit;
        const char* name;
    } names[] = {
        {effFlagsHasEditor, "HasEditor"},
        {effFlagsHasClip, "HasClip"},
        {effFlagsHasVu, "HasVu"},
        {effFlagsCanMono, "CanMono"},
        {effFlagsCanReplacing, "CanReplacing"},
        {effFlagsProgramChunks, "ProgramChunks"},
        {effFlagsIsSynth, "IsSynth"},
        {effFlagsNoSoundInStop, "NoSoundInStop"},
        {effFlagsExtIsAsync, "ExtIsAsync"},
        {effFlagsExtHasBuffer, "ExtHasBuffer"},
        {effFlagsCanDoubleReplacing, "CanDoubleReplacing"},
    };
    std::string s = qv::format_c("0x%08X", static_cast<unsigned>(flags));
    VstInt32 known = 0;
    for (const auto& n : names) {
        known |= n.bit;
        if (flags & n.bit) s += std::string(" ") + n.name;
    }
    // Bits outside the table still show up: a value with the extra bit 0x4000 ends in "(unknown
    // bits 0x4000)".
    if (flags & ~known) s += qv::format_c(" (unknown bits 0x%X)", static_cast<unsigned>(flags & ~known));
    return s;
}

const char* category_name(VstInt32 c) {
    static const char* const names[] = {"Unknown",     "Effect",         "Synth",  "Analysis",
                                        "Mastering",   "Spacializer",    "RoomFx", "SurroundFx",
                                        "Restoration", "OfflineProcess", "Shell",  "Generator"};
    // The number comes from the effect, so both bounds are tested before it indexes the twelve
    // names: 11 gives "Generator", while 12 or -1 gives "?".
    return c >= 0 && c < static_cast<VstInt32>(std::size(names)) ? names[c] : "?";
}

// Shows an id as four characters, highest byte first, then in hex and decimal: 0x41424344 becomes
// 'ABCD' 0x41424344 (1094861636).
std::string id_text(VstInt32 id) {
    std::string chars;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char ch = static_cast<char>((static_cast<uint32_t>(id) >> shift) & 0xFF);
        // Bytes outside printable ASCII become '?'. Bytes from 0x80 up fail one of the two tests
        // whether char is signed or not.
        chars += ch >= 0x20 && ch < 0x7F ? ch : '?';
    }
    return "'" + chars + "' " + qv::format_c("0x%08X (%d)", static_cast<unsigned>(id), id);
}

} // namespace

// The plug-in must be open already, since the counts are read straight from its AEffect.
void print_programs_and_parameters(plugin_instance& plugin, std::ostream& out) {
    const AEffect* e = plugin.effect();
    out << "programs:   " << e->numPrograms << " (current " << plugin.program() << ")\n";
    for (VstInt32 i = 0; i < e->numPrograms; ++i)
        out << qv::format_c("  %3d  ", i) << plugin.program_name(i) << "\n";
    out << "parameters: " << e->numParams << "\n";
    for (VstInt32 i = 0; i < e->numParams; ++i) {
        std::string label = plugin.parameter_label(i);
        out << qv::format_c("  %3d  ", i) << plugin.parameter_name(i) << " = " << plugin.parameter_display(i)
            << (label.empty() ? "" : " ") << label << "\n";
    }
}

int run_info(const command_args& args, std::ostream& out, std::ostream&) {
    option_reader opts(args);
    std::string path;
    state_steps setup;
    while (opts.next()) {
        // Set-up options are tried first; of the rest, one positional argument is taken as the
        // path and a second one goes to unknown().
        if (setup.read(opts)) continue;
        if (opts.is_positional() && path.empty())
            path = opts.current();
        else
            opts.unknown();
    }
    if (path.empty())
        throw host_error(exit_code::usage, "info needs a plug-in library (qvhost info PLUGIN.so)");

    // Declared before the plug-in that is built on it, so it is destroyed after it.
    host_context host;
    plugin_instance plugin(path, host);
    plugin.open();
    plugin.set_sample_rate(host.sample_rate);
    plugin.set_block_size(host.block_size);
    setup.apply(plugin);
    const AEffect* e = plugin.effect();

    out << "library:    " << plugin.path() << "\n";
    out << "name:       " << plugin.effect_name() << "\n";
    out << "vendor:     " << plugin.vendor() << "\n";
    out << "product:    " << plugin.product() << "\n";
    out << "version:    " << plugin.vendor_version() << " (effect " << e->version << ", VST "
        << plugin.vst_version() << ")\n";
    out << "unique id:  " << id_text(e->uniqueID) << "\n";
    out << "inputs:     " << e->numInputs << "\n";
    out << "outputs:    " << e->numOutputs << "\n";
    out << "flags:      " << flag_names(e->flags) << "\n";
    const VstInt32 category = plugin.category();
    out << "category:   " << category << " " << category_name(category) << "\n";
    print_programs_and_parameters(plugin, out);
    return 0;
}

} // namespace qvhost
