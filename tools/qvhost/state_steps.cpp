/*
 * Collects the set-up options of a command line and replays them on an effect. read turns one
 * option at a time into a step, keeping their order, and apply later walks the steps and makes the
 * matching plug-in call for each. Parameter settings are split and range-checked while reading;
 * program numbers, parameter names and files wait for apply, where the open effect is at hand. An
 * exception in apply ends the walk, and the steps before it stay applied.
 */
#include "tools/qvhost/state_steps.h"
#include "tools/common/replacing_file.h"
#include "framework/number_text.h"
#include "framework/utf8_path.h"
#include "tools/qvhost/fx_file.h"
#include "tools/qvhost/host_error.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace qvhost {

namespace {

// Digits alone pass, so a sign, a space or a decimal point makes the text something other than a
// number. The limit of nine digits keeps the value at 999,999,999 or less, which fits a 32-bit
// long, so stol cannot overflow and the callers' casts to VstInt32 lose nothing. On false, n is
// left as it was.
bool whole_number(const std::string& text, long& n) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    n = std::stol(text);
    return true;
}

} // namespace

const char* state_steps::help_text() {
    return R"(      --program N       select program N first
      --param P=V       set parameter P (index or name) to the normalised value V (0 to 1)
      --chunk FILE      load a bank chunk        --preset-chunk FILE  load a program chunk
      --fxb FILE        load a bank file         --fxp FILE           load a program file
                        (these set-up options run in the order given)
)";
}

bool state_steps::read(option_reader& opts) {
    // The initial kind is a placeholder that each matching branch overwrites. When none matches,
    // no value is taken and no step stored, so the caller can still offer the option elsewhere.
    step s{kind::program, {}};
    if (opts.is("--program"))
        s = {kind::program, opts.value()};
    else if (opts.is("--param")) {
        s.what = kind::parameter;
        parse_parameter_setting(opts.value(), s.text, s.value);
    } else if (opts.is("--chunk"))
        s = {kind::bank_chunk, opts.value()};
    else if (opts.is("--preset-chunk"))
        s = {kind::preset_chunk, opts.value()};
    else if (opts.is("--fxp"))
        s = {kind::fxp, opts.value()};
    else if (opts.is("--fxb"))
        s = {kind::fxb, opts.value()};
    else
        return false;
    steps_.push_back(s);
    return true;
}

void state_steps::apply(plugin_instance& plugin) const {
    for (const step& s : steps_) {
        switch (s.what) {
        case kind::program:
            plugin.set_program(parse_program(plugin, s.text));
            break;
        case kind::parameter:
            plugin.set_parameter(find_parameter(plugin, s.text), s.value);
            break;
        case kind::bank_chunk:
        case kind::preset_chunk: {
            // Read outside the try, because read_file_bytes already names the path in its own
            // error.
            const std::vector<uint8_t> chunk = read_file_bytes(s.text);
            try {
                chunk_to_effect(plugin, chunk, s.what == kind::preset_chunk);
            } catch (const host_error& e) {
                throw host_error(e.code(), s.text + ": " + e.what());
            }
            break;
        }
        case kind::fxp:
        case kind::fxb:
            try {
                // The flag is true for a bank here, the reverse of the chunk call above, where
                // true means a program.
                fx_to_effect(plugin, decode_fx(read_file_bytes(s.text)), s.what == kind::fxb);
            } catch (const host_error& e) {
                throw host_error(e.code(), s.text + ": " + e.what());
            }
            break;
        }
    }
}

// A whole number is taken as an index before any name is compared, so "7" means parameter 7 even
// if another parameter is named "7", and an index out of range is an error rather than a name to
// look up. Of several parameters with the same name, the lowest index wins.
VstInt32 find_parameter(const plugin_instance& plugin, const std::string& name_or_index) {
    const VstInt32 count = plugin.effect()->numParams;
    long n = 0;
    if (whole_number(name_or_index, n)) {
        if (n >= count)
            throw host_error(exit_code::usage, "the effect has no parameter " + name_or_index + " (it has " +
                                                   std::to_string(count) + ")");
        return static_cast<VstInt32>(n);
    }
    for (VstInt32 i = 0; i < count; ++i)
        if (plugin.parameter_name(i) == name_or_index) return i;
    throw host_error(exit_code::usage,
                     "the effect has no parameter named '" + name_or_index + "' (qvhost info lists them)");
}

void parse_parameter_setting(const std::string& text, std::string& parameter, float& value) {
    // Splitting at the last '=' lets a name contain one: "a=b=0.5" sets parameter "a=b" to 0.5. An
    // '=' in first place would leave the name empty and is refused.
    const size_t eq = text.rfind('=');
    if (eq == std::string::npos || eq == 0)
        throw host_error(exit_code::usage, "parameter setting '" + text + "': expected PARAMETER=VALUE");
    parameter = text.substr(0, eq);
    const std::string v = text.substr(eq + 1);
    int used = 0;
    const double d = qv::parse_double(v.c_str(), &used);
    // The number must use up the whole text, which refuses trailing characters. The range test is
    // written negated so that a NaN, for which both comparisons are false, is refused too.
    if (v.empty() || used != static_cast<int>(v.size()) || !(d >= 0.0 && d <= 1.0))
        throw host_error(exit_code::usage,
                         "parameter setting '" + text + "': the value must be a number from 0 to 1");
    value = static_cast<float>(d);
}

VstInt32 parse_program(const plugin_instance& plugin, const std::string& text) {
    const VstInt32 count = plugin.effect()->numPrograms;
    long n = 0;
    // Numbers count from 0: with 8 programs, 7 is accepted and 8 is not.
    if (!whole_number(text, n) || n >= count)
        throw host_error(exit_code::usage,
                         "program '" + text + "': the effect has programs 0 to " + std::to_string(count - 1));
    return static_cast<VstInt32>(n);
}

std::vector<uint8_t> read_file_bytes(const std::string& path) {
    std::ifstream in(qv::utf8_path(path), std::ios::binary);
    if (!in) throw host_error(exit_code::failure, "cannot open '" + path + "'");
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Write errors are turned into host_error, so callers have the same exception type to handle
    // as for reading.
    try {
        qv::tools::replace_file(path, bytes);
    } catch (const qv::tools::file_write_error& e) {
        throw host_error(exit_code::failure, e.what());
    }
}

} // namespace qvhost
