// qvhost compare: whether two renders are the same, and if not, by how much
// and from where (a render of one build against another's).

#include "framework/number_text.h"
#include "tools/qvhost/commands.h"
#include "tools/qvhost/host_error.h"
#include "tools/qvhost/wav_compare.h"
#include "tools/qvhost/wav_file.h"

#include <cmath>
#include <ostream>

namespace qvhost {

namespace {

std::string shape_of(const std::string& path, const audio_buffer& a) {
    return qv::format_c("%s: %zu frames, %zu channels, %g Hz", path.c_str(), a.frames(), a.channels.size(),
                        a.sample_rate);
}

std::string level_of(double v) {
    return v > 0 ? qv::format_c("%.3g (%.1f dBFS)", v, 20.0 * std::log10(v)) : std::string("0");
}

} // namespace

// Prints both shapes and the measured difference before it judges them, so a failing comparison
// still shows its figures. The exit code is ok only for equal shapes with a peak difference inside
// the tolerance; RMS is printed but decides nothing.
int run_compare(const command_args& args, std::ostream& out, std::ostream&) {
    option_reader opts(args);
    std::vector<std::string> files;
    double tolerance = 0.0;
    while (opts.next()) {
        if (opts.is("--tolerance")) {
            tolerance = opts.number_value();
            if (tolerance < 0) throw host_error(exit_code::usage, "--tolerance needs a number of at least 0");
        } else if (opts.is_positional()) {
            files.push_back(opts.current());
        } else {
            opts.unknown();
        }
    }
    // Checked after the whole command line is read, so options may stand before, between or after
    // the two paths.
    if (files.size() != 2) throw host_error(exit_code::usage, "compare needs two WAV files");
    const audio_buffer a = read_wav(files[0]), b = read_wav(files[1]);
    const audio_difference d = compare_audio(a, b);
    out << shape_of(files[0], a) << "\n" << shape_of(files[1], b) << "\n";
    out << "difference: peak " << level_of(d.peak) << ", RMS " << level_of(d.rms) << "\n";
    if (d.any)
        out << "first differing frame: " << d.first_frame << " (channel " << d.first_channel + 1 << ")\n";
    else
        out << "no sample differs\n";
    // A difference in shape fails whatever the tolerance is, even if the samples compared agree.
    if (!d.same_shape) {
        out << "the files differ in rate, channels or length\n";
        return static_cast<int>(exit_code::failure);
    }
    // The limit itself passes: with the default of 0 a peak difference of 0 is within, and with
    // 0.001 a peak of exactly that value is too.
    const bool within = d.peak <= tolerance;
    out << (within ? "within" : "above") << " the tolerance " << qv::format_c("%g", tolerance) << "\n";
    return static_cast<int>(within ? exit_code::ok : exit_code::failure);
}

} // namespace qvhost
