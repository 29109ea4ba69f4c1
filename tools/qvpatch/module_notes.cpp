#include "tools/qvpatch/module_notes.h"

#include <algorithm>
#include <array>

namespace qv::patch {

namespace {

struct module_note_row {
    std::string_view id;
    std::string_view text;
};

// In id order (module_note looks them up by halves).
constexpr std::array notes{
    module_note_row{"Audio Out", "Writes a WAV file in its \"File\" mode, as \"Wave Recorder\" does; \"Speaker\" has "
                                 "no device in a plug-in and writes nothing."},
    module_note_row{"Button", "The old push button: it shows on the panel and does nothing else (kept so that old "
                              "patches load)."},
    module_note_row{"Control Group", "Owns panel objects, which are read, set up and removed with it; it shows "
                                     "nothing of its own."},
    module_note_row{"Control Plugs", "Hands the signals and texts its watched plugs see to what its plugs are "
                                     "bound to."},
    module_note_row{"Drum Sequencer",
                    "Shows its tempo, song, pattern and step settings (host parameters), its drum rows and steps, "
                    "with \"Clear\" and \"Copy\" (the pattern-copy dialog), and plays the patterns it holds."},
    module_note_row{"Freq Analyser", "Draws its input's spectrum on the panel as a green trace over a decibel "
                                     "grid, on a logarithmic axis of 20 Hz to 20 kHz or a linear one up to half "
                                     "the sample rate (\"Frequency Scale\")."},
    module_note_row{"Freq Response Test", "Inert: it measures nothing, and the curves its display draws stay "
                                          "flat."},
    module_note_row{"GenProg", "Keeps the spectrograms of its original and its clone as its \"GenProg Trigger\" "
                               "plays them, and in \"Program\" mode gives the clone's per-program parameters "
                               "random values once; nothing evolves that population. Its face shows in a "
                               "structure view only, which the plug-in does not open."},
    module_note_row{"Group", "An old entry with no engine side; it does nothing."},
    module_note_row{"KeyBoard", "The on-screen keyboard: plays the notes clicked or dragged across its keys and, "
                                "from its first showing, the computer keys (Z to M from C3, Q to P from C4, the "
                                "black keys on the rows above); its \"T\" box latches keys. The notes it holds end "
                                "with every engine rebuild (a host's suspend and resume)."},
    module_note_row{"LED Indicator", "Shows its reading on the panel; the reading is a host parameter, listed after "
                                     "the others, that the host hears move but cannot automate."},
    module_note_row{"Line", "The type of every wire: placed as a module it does nothing (a description makes "
                            "wires with \"wires\")."},
    module_note_row{"List Entry", "A host parameter and a per-program value, shown as a list, buttons, a rotary "
                                  "switch or arrows. The host hears a user's choice on the panel as automation, not the "
                                  "values it set itself, program changes or MIDI controllers moving it."},
    module_note_row{"MIDI Monitor", "Prints the MIDI it receives into a console on the panel, which shows the last "
                                    "seven lines."},
    module_note_row{"MIDI Player",
                    "Plays a Standard MIDI File from the patch or the plug-in's folder of files. At the end of a "
                    "file that does not loop it stops sending notes while its MIDI clock runs on: a host does not "
                    "act on the engine stop it asks for."},
    module_note_row{"Monitor", "Prints what it receives into a console on the panel, which shows the last seven "
                               "lines."},
    module_note_row{"Multistage Env",
                    "Shows its envelope, one per program, as breakpoints the user drags, pans and zooms (the "
                    "magnifiers at the top right, held to repeat), with Tab and the arrow keys, \"Del Segment\", "
                    "\"Ins Segment\" and \"Sustain Seg\" on a breakpoint's right-click menu and edit boxes for the "
                    "current segment; every edit is stored and played at once."},
    module_note_row{"Paged Group", "A tab box: shows the members of the page its \"Page\" chooses (a \"List "
                                   "Entry2\" wired to it turns the pages). It holds the members its patch names: "
                                   "nothing on the panel can be dragged into it."},
    module_note_row{"Patch Parameter - Level Out", "A level the host reads as a parameter it hears move but "
                                                   "cannot automate."},
    module_note_row{"Patch Select", "Gives its container its programs: the host's program list and MIDI program "
                                    "changes on its channel choose them."},
    module_note_row{"Peak Meter", "Shows its reading on the panel; the reading is a host parameter, listed after "
                                  "the others, that the host hears move but cannot automate."},
    module_note_row{"Plugin",
                    "A module of an external module library (\"qvm\" and \"qvp\" files built against "
                    "hosting/qv_module_abi.h). Its face paints on the panel and hears the mouse only. A module "
                    "whose library is missing stands in switched off, keeping its plugs, values and wires."},
    module_note_row{"Slider", "A host parameter and a per-program value, shown as the skin's knob, slider or "
                              "button. The host hears a user's turn on the panel as automation, not the values "
                              "it set itself, program changes or MIDI controllers moving it."},
    module_note_row{"Sound In", "No device in a plug-in: it keeps its plugs and wires and moves no samples (the "
                                "host's audio comes in through the top container's plugs)."},
    module_note_row{"Sound Out", "No device in a plug-in: it keeps its plugs and wires and moves no samples (the "
                                 "host's audio goes out through the top container's plugs)."},
    module_note_row{"Soundfont Oscillator",
                    "Plays a SoundFont 2 bank's sample at the pitch it is given. Its face shows the channel, bank "
                    "and preset with a menu per row and \"[LOAD]\" (the file dialog); while a bank is loaded its "
                    "right-click menu offers \"Unload Soundfont\"."},
    module_note_row{"Soundfont Player",
                    "Plays a SoundFont 2 bank on the notes of its voices, with each zone's volume envelope and "
                    "tuning; velocity, attenuation, pan, filters and layered zones have no effect. Its face is "
                    "the oscillator's with a channel switch."},
    module_note_row{"Step Sequencer",
                    "Shows its tempo, song, pattern and step settings (host parameters) and its steps, with "
                    "\"Clear\" and \"Copy\", and plays the patterns it holds; the old step sequencer of early "
                    "documents loads as one."},
    module_note_row{"Text Entry", "A host parameter (its text) and a per-program value; the host cannot automate "
                                  "it."},
    module_note_row{"VST Plugin",
                    "Runs another VST 2 plug-in, found in the plug-in's folder of files by file name in any letter "
                    "case (a \".dll\" name is also tried as \".so\"); a patch file beside the player loads it only "
                    "once trusted. It keeps the plug-in's programs, values or chunk with the host's project, "
                    "mirrors its audio channels as plugs, loads and saves its bank and program files, and runs it "
                    "direct or in pieces of 32 frames (\"Data Alignment Fix\"), MIDI both ways. A \"Sub Panel\" "
                    "naming it shows the plug-in's own editor, or a table of its parameters."},
    module_note_row{"Volt Meter", "Shows its reading on the panel; the reading is a host parameter, listed after "
                                  "the others, that the host hears move but cannot automate."},
    module_note_row{"Wave Recorder",
                    "Writes 16-bit PCM or 32-bit float WAV into the plug-in's folder of files. The file ends at "
                    "the time limit whether or not the engine stops (a host does not act on the stop it asks "
                    "for); \"Play Wavefile\" plays the finished file with the system's player."},
    module_note_row{"WaveShaper", "Shows its curve of eleven points on a grid; dragging a point stores the curve in "
                                  "its \"shape\" plug, one per program, and plays it at once. An empty shape is "
                                  "the identity curve."},
    module_note_row{"WaveShaper2", "Draws the curve of its formula of x, typed in the label under the graph; an "
                                   "empty formula is \"5 * sin(x/PI)\"."},
};

constexpr bool in_id_order() {
    for (size_t i = 1; i < notes.size(); ++i)
        if (!(notes[i - 1].id < notes[i].id)) return false;
    return true;
}
static_assert(in_id_order(), "module notes must stay in id order");

} // namespace

std::string_view module_note(std::string_view type_id) {
    const auto it = std::lower_bound(notes.begin(), notes.end(), type_id,
                                     [](const module_note_row& row, std::string_view id) { return row.id < id; });
    return it != notes.end() && it->id == type_id ? it->text : std::string_view();
}

std::vector<std::string_view> module_note_ids() {
    std::vector<std::string_view> ids;
    for (const auto& row : notes) ids.push_back(row.id);
    return ids;
}

} // namespace qv::patch
