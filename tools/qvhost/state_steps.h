#pragma once
// Set-up of an effect's state from the command line, shared by the
// commands that open an effect (info, render, chunk, fxp, fxb):
//   --program N          select program N
//   --param P=V          set parameter P (its index or its exact name) to
//                        the normalised value V (0 to 1)
//   --chunk FILE         hand a bank chunk to the effect
//   --preset-chunk FILE  hand a program chunk to the effect
//   --fxp FILE, --fxb FILE   load a program or bank file
// The steps run in command-line order on the UI thread, after the effect is
// opened and before it is resumed.

#include "tools/qvhost/commands.h"
#include "tools/qvhost/plugin_instance.h"

#include <string>
#include <vector>

namespace qvhost {

class state_steps {
public:
    // When the reader's current option is one of the above, takes it (and
    // its value) and answers true.
    bool read(option_reader& opts);
    bool empty() const { return steps_.empty(); }
    // Throws host_error: failure for a missing or damaged file, usage for a
    // parameter or program the effect does not have.
    void apply(plugin_instance& plugin) const;

    static const char* help_text(); // the option lines for a command's help

private:
    enum class kind { program, parameter, bank_chunk, preset_chunk, fxp, fxb };
    struct step {
        kind what;
        std::string text; // file, parameter, or program number
        float value = 0;
    };
    std::vector<step> steps_;
};

// A parameter named by its index or its exact name; throws host_error
// (usage) when the effect has none such.
VstInt32 find_parameter(const plugin_instance& plugin, const std::string& name_or_index);
// "P=V" with V a normalised value from 0 to 1; throws host_error (usage).
void parse_parameter_setting(const std::string& text, std::string& parameter, float& value);
// A program number the effect has; throws host_error (usage).
VstInt32 parse_program(const plugin_instance& plugin, const std::string& text);

// Whole files for the commands; throw host_error (failure) naming the file
// and the system's reason. A file is written under a temporary name and
// renamed over the old one, so a failed or interrupted save keeps the old.
std::vector<uint8_t> read_file_bytes(const std::string& path);
void write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace qvhost
