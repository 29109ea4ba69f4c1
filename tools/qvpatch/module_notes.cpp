/*
 * Holds a constant table that pairs module type ids with short English notes on what such a module
 * does and how it behaves, and answers two questions from it: the note for one id, and the list of
 * ids that have a note. The table is built by the compiler, and its order is tested during the
 * build, because the lookup is a binary search that would silently miss rows in an unsorted table.
 * Both public functions only read this constant data, so they need no setup, no lock and no order
 * of calls. What they hand out are views into string literals, which stay valid for the whole run
 * of the process. An id without a row yields an empty view rather than an error, so the caller
 * decides what a missing note means.
 */
#include "tools/qvpatch/module_notes.h"

#include <algorithm>
#include <array>

namespace qv::patch {

namespace {

// One row of the table, a plain aggregate of two views, so that the whole array can be a
// compile-time constant and nothing is allocated or built at start-up. Each row in the table
// spells out this type's name because the array's element type and length are deduced from its
// initialisers, and a bare brace pair would give the compiler nothing to deduce from. The length
// therefore follows the rows: adding or removing one needs no count changed anywhere. Rows are
// filled by position, id first and text second, so reordering these members would swap the meaning
// of every row.
struct module_note_row {
    // The key, matched byte for byte: case, spaces and punctuation all count, so "Midi to CV" is
    // found while "MIDI to CV" is not. It must be unique in the table and decides where the row
    // stands. Other rows' texts mention modules by these same ids, as the note of "Delay2" refers
    // to "Delay", and no check ties such a mention to its row. When an id changes, move its row to
    // the new place in the order and search the texts for the old spelling.
    std::string_view id;
    // The note itself, one run of text with no line breaks. Long notes are written as several
    // adjacent literals that the compiler joins with nothing in between, so each piece must carry
    // its own space at the break: "It has no " followed by "inputs" reads correctly only because
    // of the blank before the closing quote. A comma between two pieces would not join them but
    // start a third initialiser, which the row has no member for. No row may have an empty text,
    // since an empty result is how the lookup reports an id it does not know.
    std::string_view text;
};

// In id order (module_note looks them up by halves).
constexpr std::array notes{
    module_note_row{"1 KHz Tone",
                    "A fixed test tone: a 1 kHz sine of 5 V peak that runs from the engine's start. It has no "
                    "inputs, so nothing tunes, gates or silences it."},
    module_note_row{"1 Pole HP",
                    "A gentle one-pole high-pass (6 dB per octave): the input minus a one-pole low-pass whose "
                    "cutoff follows \"Pitch\" (1 V per octave with 5 V = 440 Hz, or 1 V per kHz). It has no "
                    "resonance; a steady input settles to 0 V."},
    module_note_row{"1 Pole LP",
                    "A gentle one-pole low-pass (6 dB per octave) whose cutoff follows \"Pitch\" (1 V per octave "
                    "with 5 V = 440 Hz, or 1 V per kHz), up to just under half the sample rate. It has no "
                    "resonance."},
    module_note_row{"8 Stage Env",
                    "An envelope of eight segments, each ramping to its \"Level\" at its \"Rate\" (0 V about 10 "
                    "ms for a full-scale change, each volt doubling it), scaled by \"Overall Level\": it holds "
                    "at \"Sus Seg\" while the gate is high and rests after \"End Seg\", which always falls to 0 "
                    "V whatever its level. A new gate starts again from the present level, and a release before "
                    "the sustain segment jumps to the end segment."},
    module_note_row{"ADSR",
                    "The classic envelope: attack to 10 V, decay to the \"Sustain\" level held while the gate is "
                    "high, release to 0 V, all scaled by \"Overall Level\"; a rate of 0 V takes about 10 ms for "
                    "a full-scale change, each volt doubling it (10 V: 10 s). A new gate starts the attack from "
                    "the present level, not from zero."},
    module_note_row{"AND Gate",
                    "Logic AND: 5 V while every input is high, else 0 V; an input is high above 3.33 V and low "
                    "below 1.67 V, keeping its state in between. A new input appears whenever the last one is "
                    "wired; with none wired the output is 5 V."},
    module_note_row{"All Pass",
                    "A second-order all-pass: every frequency passes at full level, but the phase turns around "
                    "the \"Pitch\" frequency (1 V per octave or 1 V per kHz), over a band that \"Resonance\" "
                    "widens. Mixed with the dry signal it makes a phaser notch; on its own it changes no level."},
    module_note_row{"Audio In",
                    "The old form of \"Wave Player\": in \"Mode\" \"File\" it plays its WAV file the same way, "
                    "from each rise of \"Gate\" (which rests at 1 V, so it starts by itself). Its \"Mode\" "
                    "starts at \"Soundcard In\", which has no device in a plug-in and stays silent; a new "
                    "\"Mode\" takes effect at the next engine start."},
    module_note_row{"Audio Out", "Writes a WAV file in its \"File\" mode, as \"Wave Recorder\" does; \"Speaker\" has "
                                 "no device in a plug-in and writes nothing."},
    module_note_row{"Binary Counter",
                    "Counts the rising edges on \"Clock\" and shows the count in binary on B0 (the lowest bit) "
                    "to B7, 5 V for a 1, starting again from 0 after 255. A high \"Reset\" clears it and holds "
                    "it there."},
    module_note_row{"Bool Splitter",
                    "Copies one on/off panel value to any number of outputs (a new \"Spare\" appears whenever "
                    "the last one is wired); setting any output sets \"In\" and so all the others. It works on "
                    "the panel only."},
    module_note_row{"Bools to List",
                    "Turns a row of on/off inputs, one per entry of the list \"Value\" is wired to (made and "
                    "named after the entries), into that list's choice: switching an input on chooses its entry, "
                    "and only the chosen entry's input reads on. It works on the panel only."},
    module_note_row{"Button", "The old push button: it shows on the panel and does nothing else (kept so that old "
                              "patches load)."},
    module_note_row{"Ceil",
                    "Rounds its input up to the next whole volt (1.5 V gives 2 V, -1.5 V gives -1 V); whole "
                    "volts stay as they are."},
    module_note_row{"Clipper",
                    "Limits a signal to between \"Lo Limit\" and \"Hi Limit\", both signals that may move; with "
                    "crossed limits an input above \"Hi Limit\" gets it and every other input gets \"Lo Limit\"."},
    module_note_row{"Comparator",
                    "Outputs \"Hi Out Val\" (5 V unless set) while \"Input A\" is above \"Input B\", and \"Lo "
                    "Out Val\" (-5 V) otherwise, equal inputs included; it has no hysteresis."},
    module_note_row{"Container",
                    "A sub-patch: it holds modules, wires and further containers, and its \"Spare\" plugs (a new "
                    "one appears as each is wired) carry signals through its wall to the \"IO Mod\" inside. With "
                    "a note source inside it plays up to \"Polyphony\" voices (a change takes effect at the next "
                    "engine start); \"Controls on Parent\" also shows its controls in its box on the panel "
                    "above, and \"Ignore Program Change\" keeps its own program."},
    module_note_row{"Control Group", "Owns panel objects, which are read, set up and removed with it; it shows "
                                     "nothing of its own."},
    module_note_row{"Control Plugs", "Hands the signals and texts its watched plugs see to what its plugs are "
                                     "bound to."},
    module_note_row{"Controllers",
                    "Turns MIDI channel pressure, pitch bend and four chosen controllers (those below 32 with "
                    "their fine LSB partner) into voltages: 0 to 10 V, the bender -10 to +10 V, each change "
                    "gliding over 1/60 s. Other MIDI is ignored."},
    module_note_row{"Decade Counter",
                    "Steps a 5 V output along B0 to B9, one place per rising \"Clock\" edge and back to B0 after "
                    "B9; a high \"Reset\" returns it to B0 and holds it there."},
    module_note_row{"Delay",
                    "A delay line as long as \"Delay Time (secs)\" (up to 10 s) with \"Feedback\" (0 V none, 10 "
                    "V endless): \"Modulation\" picks where in that length the output is read, from +5 V (the "
                    "full time) to -5 V (no delay), and \"Interpolate Output\" smooths a moving read. Changing "
                    "the delay time empties the line."},
    module_note_row{"Delay2",
                    "As \"Delay\", with \"Modulation\" from 10 V (the full time) to 0 V (no delay) and a default "
                    "time of 1 s."},
    module_note_row{"Denormal Cleaner",
                    "Passes its input unchanged, except that denormal numbers (values too tiny for full float "
                    "precision) and -0 leave as an exact 0, which keeps the modules after it fast."},
    module_note_row{"Denormal Detector",
                    "A test aid: 5 V for every sample of its input that is a denormal number (a value too tiny "
                    "for full float precision), 0 V otherwise."},
    module_note_row{"Divide",
                    "Outputs \"Input 1\" divided by \"Input 2\", in volts (8 V by 2 V gives 4 V); a divisor of "
                    "exactly 0 V gives 0 V."},
    module_note_row{"Drum Sequencer",
                    "Shows its tempo, song, pattern and step settings (host parameters), its drum rows and steps, "
                    "with \"Clear\" and \"Copy\" (the pattern-copy dialog), and plays the patterns it holds."},
    module_note_row{"Drum Trigger",
                    "Turns General MIDI drum notes into a 10 V trigger (at least 20 ms long) and a velocity "
                    "output for each of fifteen drums, four of them on notes of your choice, each wired drum "
                    "playing in a voice of its own; the three hi-hat notes also set \"Hi Hat Decay\" from their "
                    "inputs. Notes of unwired or unlisted drums, controllers and bends are ignored."},
    module_note_row{"Feedback Delay",
                    "The one way to close a loop: its input comes out one engine sub-block later (a few "
                    "milliseconds), so a signal can be fed back to an earlier module without the build refusing "
                    "the loop; \"Delay Time Out\" reports that delay at 1 V per millisecond. The delay cannot be "
                    "set."},
    module_note_row{"Filter obs",
                    "An old name of \"Moog Filter\", kept so that old patches load: the same four-pole ladder "
                    "low-pass."},
    module_note_row{"Filter2 obsolete",
                    "An old name of \"Moog Filter\", kept so that old patches load: the same four-pole ladder "
                    "low-pass."},
    module_note_row{"Fixed Values",
                    "Constant voltages set on the module, one per output, each holding its own value; a new "
                    "\"Spare Value\" output appears whenever the last one is wired."},
    module_note_row{"Float Adder",
                    "Sums every audio wire that meets one input; the engine inserts one by itself wherever "
                    "several wires meet an audio input, so it need not be placed."},
    module_note_row{"Float To Bool",
                    "Turns a panel number into on or off: on above 0, off at 0 or below; set from the other "
                    "side, on writes 10 back and off 0. It works on the panel only."},
    module_note_row{"FloatToVolts",
                    "Turns a float value into a voltage (1.0 gives 1 V), moving to each new value as "
                    "\"Smoothing\" says: at once, in 4 samples, or over about 30 ms."},
    module_note_row{"Floor",
                    "Rounds its input to the whole volt towards 0 V: 1.5 V gives 1 V, and -1.5 V gives -1 V "
                    "rather than -2 V."},
    module_note_row{"Freq Analyser", "Draws its input's spectrum on the panel as a green trace over a decibel "
                                     "grid, on a logarithmic axis of 20 Hz to 20 kHz or a linear one up to half "
                                     "the sample rate (\"Frequency Scale\")."},
    module_note_row{"Freq Response Test", "Inert: it measures nothing, and the curves its display draws stay "
                                          "flat."},
    module_note_row{"GenProg", "Keeps the spectrograms of its original and its clone as its \"GenProg Trigger\" "
                               "plays them, and in \"Program\" mode gives the clone's per-program parameters "
                               "random values once; nothing evolves that population. Its face shows in a "
                               "structure view only, which the plug-in does not open."},
    module_note_row{"GenProg Trigger",
                    "Plays the test note of the \"GenProg\" in its container (note 38, velocity 100, 10,000 "
                    "samples long) on \"MIDI Out(Original)\" and then on \"MIDI Out(Clone)\"; without a "
                    "\"GenProg\" it sends nothing."},
    module_note_row{"Group", "An old entry with no engine side; it does nothing."},
    module_note_row{"IO Mod",
                    "The inside face of a container's wall, which every container makes for itself: its "
                    "\"Spare\" plugs are the container's plugs seen from inside, a new one appearing as each is "
                    "wired."},
    module_note_row{"Image",
                    "A skin image on the panel (a knob, slider, button or animation, as the image's settings "
                    "say), turned and clicked with the mouse; its position (0 to 1), frame count and mouse state "
                    "are plugs for the panel modules wired to it. It has no part in the sound."},
    module_note_row{"Image to Frame",
                    "Turns a position from 0 to 1 into the nearest frame number of an image of \"Frame Count\" "
                    "frames, and a frame number back into a position. It works on the panel only."},
    module_note_row{"Increment",
                    "Steps the list \"Value\" is wired to on to its next entry when the button wired to "
                    "\"Increment\" is released, or back for \"Decrement\"; at the ends it stays, or goes round "
                    "with \"Wrap\" on. It works on the panel only."},
    module_note_row{"Increment2",
                    "As \"Increment\", but \"Increment\" and \"Decrement\" are inputs: each change of one to off "
                    "steps the list once."},
    module_note_row{"Int to List",
                    "Turns a number into the position of the entry with that value in the list \"Out\" is wired "
                    "to, and back; a number that matches no entry changes nothing. It works on the panel only."},
    module_note_row{"Inverter",
                    "Flips the sign of its input: 3 V becomes -3 V."},
    module_note_row{"Joystick Image",
                    "A skin image the mouse drags about its box in two directions; \"Position X\" (left to "
                    "right) and \"Position Y\" (bottom to top), each 0 to 1, are plugs for the panel modules "
                    "wired to it. It has no part in the sound."},
    module_note_row{"KeyBoard", "The on-screen keyboard: plays the notes clicked or dragged across its keys and, "
                                "from its first showing, the computer keys (Z to M from C3, Q to P from C4, the "
                                "black keys on the rows above); its \"T\" box latches keys. The notes it holds end "
                                "with every engine rebuild (a host's suspend and resume)."},
    module_note_row{"LED Indicator", "Shows its reading on the panel; the reading is a host parameter, listed after "
                                     "the others, that the host hears move but cannot automate."},
    module_note_row{"Level Adj",
                    "The old name of \"Ring Modulator\", kept for old patches: it multiplies its inputs and "
                    "divides by 10 V (5 V and 2 V give 1 V), so a control voltage on one input sets the level of "
                    "a signal on the other."},
    module_note_row{"Line", "The type of every wire: placed as a module it does nothing (a description makes "
                            "wires with \"wires\")."},
    module_note_row{"List Entry", "A host parameter and a per-program value, shown as a list, buttons, a rotary "
                                  "switch or arrows. The host hears a user's choice on the panel as automation, not the "
                                  "values it set itself, program changes or MIDI controllers moving it."},
    module_note_row{"List Entry2",
                    "A text on the panel, in a skin font (\"Style\"), showing the chosen entry of the list its "
                    "\"List\" plug is wired to; clicked, it drops the list down to choose another. It has no "
                    "part in the sound."},
    module_note_row{"List To Bools",
                    "Turns a list choice into on/off outputs, one per position: the output at the chosen "
                    "position turns on and the one before it off (a new \"Spare\" appears whenever the last one "
                    "is wired), and turning an output on chooses its position. It works on the panel only."},
    module_note_row{"MIDI Adder(obsolete)",
                    "Despite its name, an old delay: patches that hold it load it as a \"Delay\", with that "
                    "module's plugs and sound. The engine's MIDI merger is \"MIDI Adder2\"."},
    module_note_row{"MIDI Adder2",
                    "Merges the MIDI of several wires into one MIDI input; the engine inserts one by itself "
                    "wherever several MIDI wires meet an input, so it need not be placed."},
    module_note_row{"MIDI Automator",
                    "Lets MIDI controllers, RPNs and NRPNs on \"MIDI In\" move the panel controls and stored "
                    "values of its container assigned to them (MIDI learn), and sends their changes as "
                    "controllers on \"MIDI Out\" (\"Send All On Patch Change\" sends them all at each program "
                    "change). It works only in a container that holds its own programs; elsewhere it warns and "
                    "builds nothing."},
    module_note_row{"MIDI Automator Output",
                    "The sending half of a \"MIDI Automator\", which makes it itself; a module of this type "
                    "placed on its own sends nothing."},
    module_note_row{"MIDI Filter",
                    "Passes only the MIDI within its channel, note and velocity ranges (bounds included): a "
                    "note-off passes whatever its velocity, other channel messages are tested on channel only, "
                    "and system messages always pass."},
    module_note_row{"MIDI In",
                    "Kept for old patches: a plug-in has no MIDI port for it, so it sends nothing; the host's "
                    "MIDI enters through the top container's plugs."},
    module_note_row{"MIDI Monitor", "Prints the MIDI it receives into a console on the panel, which shows the last "
                                    "seven lines."},
    module_note_row{"MIDI Out",
                    "Kept for old patches: what reaches it is discarded; MIDI for the host leaves through the "
                    "top container's plugs."},
    module_note_row{"MIDI Player",
                    "Plays a Standard MIDI File from the patch or the plug-in's folder of files. At the end of a "
                    "file that does not loop it stops sending notes while its MIDI clock runs on: a host does not "
                    "act on the engine stop it asks for."},
    module_note_row{"MIDI Recorder",
                    "Records the MIDI reaching it on \"Channel\" into a Standard MIDI File (one track, "
                    "millisecond timing) in the plug-in's folder of files, begun when the engine starts and "
                    "finished when it stops, so each start writes the file anew. Every message is written on "
                    "channel 1, and system messages such as clock are left out."},
    module_note_row{"Midi to CV",
                    "The head of a played voice: for each voice of its container it turns the notes of its "
                    "channel into \"Gate\" (10 V while held), \"Pitch\" (1 V per octave, 5 V = A 440), "
                    "\"Velocity\" and \"Aftertouch\" (channel pressure), with pitch bend over \"Bend Range\" "
                    "semitones, portamento between overlapping notes and a mono mode with note priority. "
                    "Polyphonic aftertouch and a bend range sent by RPN are ignored."},
    module_note_row{"Monitor", "Prints what it receives into a console on the panel, which shows the last seven "
                               "lines."},
    module_note_row{"Monostable",
                    "On each rising logic edge at \"Signal in\" (above 3.33 V) it outputs a 5 V pulse of \"Pulse "
                    "Length\" (10 V = 1 s); edges during a pulse are ignored, so it cannot be retriggered."},
    module_note_row{"Moog Filter",
                    "A resonant four-pole (24 dB per octave) ladder low-pass with a soft limiter in its "
                    "feedback: the cutoff follows \"Pitch\" (1 V per octave or 1 V per kHz) up to half the "
                    "sample rate, and \"Resonance\" emphasises it. \"Mode\" and \"Boost/Cut\" do nothing."},
    module_note_row{"Multiply",
                    "Outputs the product of its inputs in volts, unscaled (2 V and 3 V give 6 V); a steady 0 V "
                    "on either input gives a steady 0 V."},
    module_note_row{"Multistage Env",
                    "Shows its envelope, one per program, as breakpoints the user drags, pans and zooms (the "
                    "magnifiers at the top right, held to repeat), with Tab and the arrow keys, \"Del Segment\", "
                    "\"Ins Segment\" and \"Sustain Seg\" on a breakpoint's right-click menu and edit boxes for the "
                    "current segment; every edit is stored and played at once."},
    module_note_row{"NAND Gate",
                    "Logic NAND: 0 V while every input is high, else 5 V (an input is high above 3.33 V, low "
                    "below 1.67 V). A new input appears whenever the last one is wired; with none wired the "
                    "output is 0 V."},
    module_note_row{"NOR Gate",
                    "Logic NOR: 5 V while no input is high, else 0 V (an input is high above 3.33 V, low below "
                    "1.67 V). A new input appears whenever the last one is wired; with none wired the output is "
                    "5 V."},
    module_note_row{"NOT Gate",
                    "Logic NOT: 0 V while its input is high (above 3.33 V), 5 V while it is low (below 1.67 V); "
                    "in between it keeps its state."},
    module_note_row{"Notesource",
                    "A bare note source, kept for old patches: it shares its container's voices out among the "
                    "notes it receives but makes no signal of its own."},
    module_note_row{"OR Gate",
                    "Logic OR: 5 V while any input is high, else 0 V (an input is high above 3.33 V, low below "
                    "1.67 V). A new input appears whenever the last one is wired; with none wired the output is "
                    "0 V."},
    module_note_row{"OS Command",
                    "Starts the command line in \"Command\" each time \"Trigger in\" rises above 3.33 V: split "
                    "into words and run without a shell in the folder that holds the plug-in, without waiting "
                    "for it to finish (at most four run at once, and a command that cannot start is reported "
                    "once). A patch file from outside starts nothing until it is trusted (\"qvpatch trust\")."},
    module_note_row{"Oscillator",
                    "The main oscillator: sine, saw, ramp, triangle, pulse (its width from \"Pulse Width\"), "
                    "white and pink noise, band-limited so that high notes do not alias, with hard sync and "
                    "phase modulation; \"Pitch\" is 1 V per octave (5 V = 440 Hz) or 1 V per kHz. Notes above "
                    "about 0.445 of the sample rate fall silent."},
    module_note_row{"Paged Group", "A tab box: shows the members of the page its \"Page\" chooses (a \"List "
                                   "Entry2\" wired to it turns the pages). It holds the members its patch names: "
                                   "nothing on the panel can be dragged into it."},
    module_note_row{"Pan",
                    "Places a mono input between \"Left Out\" (-5 V) and \"Right Out\" (+5 V) by \"Pan\", with a "
                    "choice of fade law, at the level \"Volume\" sets on a decibel curve (10 V as it is, 0 V "
                    "silent)."},
    module_note_row{"Panel Group",
                    "A titled frame drawn on the panel around a set of controls, from the skin's \"lines\" image "
                    "with its title in the skin's \"panel_group\" font; clicks pass through to the controls "
                    "inside. It has no plugs and no part in the sound."},
    module_note_row{"Parametric EQ",
                    "One peaking equaliser band: it boosts or cuts around the \"Pitch\" frequency by 10 dB per "
                    "volt of \"Boost/Cut\", over a width of one octave per volt of \"Resonance\". \"Mode\" does "
                    "nothing."},
    module_note_row{"Patch Mem - Text in",
                    "Keeps a text per program (a file name, say) and hands it to the engine on \"Text Out\"; "
                    "\"File Dialog\" going from on to off (a button released) opens a file dialog for the kind "
                    "of file \"Text Out\" is wired to."},
    module_note_row{"Patch Parameter - Level Out", "A level the host reads as a parameter it hears move but "
                                                   "cannot automate."},
    module_note_row{"Patch Select", "Gives its container its programs: the host's program list and MIDI program "
                                    "changes on its channel choose them."},
    module_note_row{"PatchMemFloatIn",
                    "Keeps a value per program and hands it to the engine on \"Value Out\": a panel knob on "
                    "\"Animation Position\" (0 to 1) sets it between \"Min Value\" and \"Max Value\", and "
                    "recalling a program moves the knob. \"Name\" names the stored value."},
    module_note_row{"PatchMemFloatOut",
                    "Shows on the panel a value the engine delivers on \"Value In\": \"Animation Position\" "
                    "follows it between \"Min Value\" and \"Max Value\"; nothing flows back from the panel."},
    module_note_row{"PatchMemFloatOutB",
                    "Hands a value the engine delivers on \"Value In\" to a panel number on \"Value Out\"; "
                    "nothing flows back from the panel."},
    module_note_row{"PatchMemListIn2",
                    "Keeps a list choice per program and hands it to the engine on \"List Out\", in the list of "
                    "the plug \"List Out\" is wired to; a panel list wired to \"Value\" makes the choice. "
                    "\"Name\" names the stored value."},
    module_note_row{"PatchMemListIn_B",
                    "Keeps a panel list's choice per program, on the panel alone: \"Value\" and \"List Out\" are "
                    "one value, so a list wired to \"List Out\" is stored and recalled with the programs. It has "
                    "no engine side."},
    module_note_row{"Peak Follower",
                    "Follows a signal's loudness: its output tracks the input's magnitude, rising at the "
                    "\"Attack\" time and falling at the \"Decay\" time (1 ms per volt each)."},
    module_note_row{"Peak Meter", "Shows its reading on the panel; the reading is a host parameter, listed after "
                                  "the others, that the host hears move but cannot automate."},
    module_note_row{"Phase Dist Osc",
                    "A phase-distortion oscillator: \"Modulation Depth\" (0 to 10 V) bends a cosine towards the "
                    "saw, square, pulse, double sine or saw-pulse of \"Wave1\", or makes one of three resonant "
                    "shapes, and a \"Wave2\" alternates with it cycle by cycle. It has no sync or "
                    "phase-modulation input."},
    module_note_row{"Plugin",
                    "A module of an external module library (\"qvm\" and \"qvp\" files built against "
                    "hosting/qv_module_abi.h). Its face paints on the panel and hears the mouse only. A module "
                    "whose library is missing stands in switched off, keeping its plugs, values and wires."},
    module_note_row{"Quantiser",
                    "Rounds its input to the nearest multiple of \"Step Size\" volts (halves round up): a step "
                    "of 1/12 V snaps a pitch to semitones."},
    module_note_row{"Rectifier",
                    "A full-wave rectifier: outputs the magnitude of its input, so negative voltages become "
                    "positive."},
    module_note_row{"Ring Modulator",
                    "Multiplies its two inputs and divides by 10 V (5 V and 2 V give 1 V): two audio signals "
                    "give ring modulation, a signal and a control voltage a level control. A steady 0 V on "
                    "either input gives a steady 0 V."},
    module_note_row{"SV Filter",
                    "A resonant state-variable filter (12 dB per octave) with low-pass, high-pass, band-pass and "
                    "band-reject outputs at once; the cutoff follows \"Pitch\" (1 V per octave or 1 V per kHz) "
                    "and \"Resonance\" sharpens it up to 10 V. To stay stable the cutoff stops rising at about "
                    "an eighth of the sample rate at 0 V of resonance, a fifth at 5 V."},
    module_note_row{"Sample Player obsolete",
                    "An early SoundFont player, kept for old patches: it shares out its container's voices among "
                    "the notes it receives but plays nothing (\"Soundfont Player\" replaced it)."},
    module_note_row{"Sample and Hold",
                    "Takes the input's value each time \"Hold\" rises above 0 V and holds it until the next "
                    "rise."},
    module_note_row{"Shift Register",
                    "A ten-step shift register: each rising \"Clock\" edge moves every bit one place up (B0 "
                    "towards B9; bits beyond B9 are lost) and puts the logic level of \"Input\" into B0. A "
                    "rising \"Reset\" clears it, but clock edges go on shifting."},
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
    module_note_row{"Spring",
                    "Wired to a knob's position and mouse plugs, it puts the knob back to \"Reset Value\" "
                    "whenever the mouse lets go of it. It works on the panel only."},
    module_note_row{"Step Counter",
                    "Steps a 5 V output along its outputs, one place per rising \"Clock\" edge and back to the "
                    "first after the last, with as many steps as outputs are wired (a new \"Out\" appears "
                    "whenever the last is wired). A high \"Reset\" returns it to the first output and holds it "
                    "there."},
    module_note_row{"Step Counter2",
                    "As \"Step Counter\", except that a clock edge at the very start of playback is not counted."},
    module_note_row{"Step Sequencer",
                    "Shows its tempo, song, pattern and step settings (host parameters) and its steps, with "
                    "\"Clear\" and \"Copy\", and plays the patterns it holds; the old step sequencer of early "
                    "documents loads as one."},
    module_note_row{"Sub Panel",
                    "A box on the panel that shows the panel of another module of the same container, chosen by "
                    "title: a container beside it, or a \"VST Plugin\" (its own editor or a table of its "
                    "parameters). It has no plugs and no part in the sound."},
    module_note_row{"Subtract",
                    "Outputs \"Input 1\" minus \"Input 2\", in volts."},
    module_note_row{"Switch",
                    "An early four-way switch, kept so that old patches load with their wires: it passes no "
                    "signal, and starting the sound shows a message that it is disabled."},
    module_note_row{"Switch (1->Many)",
                    "Routes its input to one of any number of outputs, chosen by \"Choice\" (usually from a "
                    "\"List Entry\" wired to it); the others fall to 0 V. A new output appears whenever the last "
                    "one is wired."},
    module_note_row{"Switch (Many->1)",
                    "Routes one of any number of inputs, chosen by \"Choice\" (usually from a \"List Entry\" "
                    "wired to it), to its output. A new input appears whenever the last one is wired."},
    module_note_row{"Switch2",
                    "An early four-to-one switch, kept so that old patches load with their wires: it passes no "
                    "signal, and starting the sound shows a message that it is disabled."},
    module_note_row{"System Command2",
                    "When \"Trigger\" goes from on to off (a panel button released) it opens \"Filename\" (a "
                    "name relative to the plug-in's folder of files) with the action \"Command\" names: through "
                    "the system's shell where there is one, else with xdg-open, where \"find\", \"print\" and "
                    "\"properties\" do nothing and \"explore\" opens the folder. A patch file from outside opens "
                    "nothing until it is trusted."},
    module_note_row{"Text Entry", "A host parameter (its text) and a per-program value; the host cannot automate "
                                  "it."},
    module_note_row{"Text Entry2",
                    "A text on the panel in a skin font (\"Style\"), edited in place when clicked unless "
                    "\"Mode\" is \"Read-Only\", on one line or several (\"Multiline\"); its \"Text\" is a plug "
                    "for the panel modules wired to it. It has no part in the sound."},
    module_note_row{"Text To Float",
                    "Reads the number typed in \"Text\" and passes it on as \"Value\", then shows it again with "
                    "\"Decimal Places\" decimals (or as many as suit it), as it shows a value set from the other "
                    "side. A text that does not begin with a number gives 0."},
    module_note_row{"Thrasher",
                    "An old filter-test module, kept for old patches: it ignores its input and its outputs stay "
                    "at 0 V."},
    module_note_row{"Tinted Image",
                    "An \"Image\" whose grey skin image is painted in the colour its \"Hue\", \"Saturation\" and "
                    "\"Brightness\" plugs (0 to 1) set. It has no part in the sound."},
    module_note_row{"Trigger to MIDI",
                    "Sends a note-on each time \"Gate\" rises above 0 V, its note from \"Pitch\" (1 V per octave "
                    "with 5 V = A 440, or 1 V per kHz) and its velocity from \"Velocity\" (10 V = 127), and the "
                    "matching note-off when the gate falls. \"Channel\" \"All\" sends on channel 1."},
    module_note_row{"UiAnimationScaleDb",
                    "Turns the decibel value at the end of its \"Db\" wire into a meter image's position from 0 "
                    "to 1 on a VU-like scale (0 dB at 0.7, +3 dB and above full, -20 dB and below empty). It "
                    "follows that value only: nothing flows the other way."},
    module_note_row{"UiFloatScaler",
                    "Scales a panel number: \"Value Out\" is \"Value In\" times \"Multiply by\" plus \"Add\" (a "
                    "new module multiplies by 0.1), and a value set at \"Value Out\" is worked back to \"Value "
                    "In\". It works on the panel only."},
    module_note_row{"VCA",
                    "Sets the level of \"Signal\" by \"Volume\" (10 V as it is, 0 V silent) through an "
                    "exponential, linear or decibel response (\"Decibel\" falls about 3.9 dB per volt below 10 "
                    "V, faster below 1 V). Above 10 V every response amplifies."},
    module_note_row{"VST Input",
                    "Where the host's audio and MIDI enter the patch: the plug-in makes one itself at load and "
                    "wires it to the top container's plugs, so a patch need not place one."},
    module_note_row{"VST Output",
                    "Where the patch's audio and MIDI leave for the host: the plug-in makes one itself at load "
                    "and wires the top container's outputs to it. Samples that are not finite reach the host as "
                    "silence, and at most 1000 MIDI events a block are passed on."},
    module_note_row{"VST Plugin",
                    "Runs another VST 2 plug-in, found in the plug-in's folder of files by file name in any letter "
                    "case (a \".dll\" name is also tried as \".so\"); a patch file beside the player loads it only "
                    "once trusted. It keeps the plug-in's programs, values or chunk with the host's project, "
                    "mirrors its audio channels as plugs, loads and saves its bank and program files, and runs it "
                    "direct or in pieces of 32 frames (\"Data Alignment Fix\"), MIDI both ways. A \"Sub Panel\" "
                    "naming it shows the plug-in's own editor, or a table of its parameters."},
    module_note_row{"Voice Combiner",
                    "Sums the outputs of every voice of its container into one signal: polyphony ends there, and "
                    "the modules after it run once rather than per voice."},
    module_note_row{"VoiceMonitor",
                    "Made by the engine itself where a voice's outputs meet modules that are not per voice: once "
                    "the voice's note has been released and its outputs have stopped changing, it puts the voice "
                    "to sleep until its next note. It passes no signal itself."},
    module_note_row{"Volt Meter", "Shows its reading on the panel; the reading is a host parameter, listed after "
                                  "the others, that the host hears move but cannot automate."},
    module_note_row{"Voltage To List",
                    "Turns a voltage into an entry of the list its output is wired to: 0 V gives the first "
                    "entry, 10 V and above the last, evenly in between, with a margin so that a wavering voltage "
                    "does not flicker between two entries."},
    module_note_row{"VoltsToFloat",
                    "Measures a voltage like a meter and reports it as a float up to 40 times a second (\"Update "
                    "Rate\"): in decibels as VU, PPM, peak or headroom (a 10 V level reads 10), or in volts as "
                    "the present value, an average or RMS."},
    module_note_row{"Wave Player",
                    "Plays a WAV file (8- or 16-bit PCM or 32-bit float, mono or stereo) from its start at each "
                    "rise of \"Gate\", at the pitch of \"Pitch Shift\" (1 V per octave, 5 V the recorded pitch), "
                    "full scale coming out at 5 V; a loop stored in the file repeats while the gate is high, "
                    "then the file plays to its end. 24-bit files and files of more than two channels are "
                    "refused with a message."},
    module_note_row{"Wave Recorder",
                    "Writes 16-bit PCM or 32-bit float WAV into the plug-in's folder of files. The file ends at "
                    "the time limit whether or not the engine stops (a host does not act on the stop it asks "
                    "for); \"Play Wavefile\" plays the finished file with the system's player."},
    module_note_row{"WaveShaper", "Shows its curve of eleven points on a grid; dragging a point stores the curve in "
                                  "its \"shape\" plug, one per program, and plays it at once. An empty shape is "
                                  "the identity curve."},
    module_note_row{"WaveShaper2", "Draws the curve of its formula of x, typed in the label under the graph; an "
                                   "empty formula is \"5 * sin(x/PI)\"."},
    module_note_row{"X-Mix",
                    "Cross-fades between \"Input A\" (at +5 V of \"Mix\") and \"Input B\" (at -5 V), with a "
                    "choice of fade law."},
    module_note_row{"XOR Gate",
                    "Logic XOR: 5 V while an odd number of inputs is high, else 0 V (an input is high above 3.33 "
                    "V, low below 1.67 V). A new input appears whenever the last one is wired."},
    module_note_row{"Z-Filter obsolete",
                    "An old name of \"Switch (1->Many)\", kept so that old patches load: it routes its input to "
                    "the output \"Choice\" picks."},
    module_note_row{"random",
                    "Outputs a new random voltage from 0 to 10 V each time \"Trigger in\" receives an on value; "
                    "left unwired, it draws one value at the start and holds it."},
};

// Tells whether the ids rise strictly from row to row. Comparing neighbours is enough, because
// "less than" carries over: if row 1 is below row 2 and row 2 below row 3, then row 1 is below row
// 3 too. It is constexpr so that the assertion below can run it during the build, which also means
// that it has to stand after the table and before the assertion. Its comparison must remain the
// one the lookup uses; if one of them came to ignore case and the other did not, a table that
// passes here could still hide rows from the search.
constexpr bool in_id_order() {
    // Starts at 1 because each step looks back at row i - 1; counting from 0 up to size() - 1
    // instead would wrap round to a huge unsigned number for a table without rows. The test is
    // written as "not less" so that equal ids fail as well as falling ones. With a repeated id the
    // search would stop at the first of the two rows, the second note could never be reached, and
    // the id list would name the type twice.
    for (size_t i = 1; i < notes.size(); ++i)
        if (!(notes[i - 1].id < notes[i].id)) return false;
    // Reached when no neighbouring pair failed, which includes a table of one row, where the loop
    // body does not run at all.
    return true;
}
// Turns a misplaced or repeated row into a build error, at no cost at run time. The order is that
// of the character codes, not of a dictionary: a space comes before "(", then "-", digits,
// capitals, "_" and small letters. Hence "AND Gate" stands before "All Pass" ("N" is below "l"),
// "Switch (1->Many)" before "Switch2" (a space is below "2"), and "random" after "Z-Filter
// obsolete". An id that begins another one comes first, as "Delay" before "Delay2". The message
// does not say which row is wrong, so look first at the row last added or renamed.
static_assert(in_id_order(), "module notes must stay in id order");

} // namespace

// Finds the note of one type id by binary search: with fewer than 256 rows, at most eight
// comparisons narrow the table to one candidate, which is then tested for equality. The id needs
// to live only for the length of the call, while the returned view points at a literal and may be
// kept. An unknown id, an empty one included, gives an empty view, and since each row has a text,
// testing the result with empty() is enough to tell the two cases apart. Nothing is allocated.
std::string_view module_note(std::string_view type_id) {
    // Gives the first row whose id is not below the one asked for, which is the matching row if
    // there is one, and otherwise the place where it would be inserted. The lambda takes a row and
    // then an id, two different types, because lower_bound always passes the element first and the
    // sought value second; upper_bound passes them the other way round and would not compile with
    // it. Comparing with the bare id saves building a row just to search for it.
    const auto it = std::lower_bound(notes.begin(), notes.end(), type_id,
                                     [](const module_note_row& row, std::string_view id) { return row.id < id; });
    // The position found is only a candidate, so two tests follow, and their order matters. An id
    // above the last row, such as "zither", which sorts after "random", gives the end position,
    // which must not be dereferenced; the first test stops there. An id that falls between rows
    // points at its successor: "Delay3" lands on "Denormal Cleaner", since "Delay2" is below it,
    // and the second test rejects that row. Without the equality test the caller would get the
    // note of an unrelated module.
    return it != notes.end() && it->id == type_id ? it->text : std::string_view();
}

// Lists the ids that have a note, in table order, which is also ascending order without repeats as
// the build has checked. A caller can therefore search the result by halves with the plain
// string_view comparison, or set it against another list sorted the same way. Each call builds a
// new vector that belongs to the caller, so changing it leaves the table and the lookup as they
// are.
std::vector<std::string_view> module_note_ids() {
    // Holds views, not copies of the characters. The vector can be destroyed, or its elements
    // copied elsewhere, and those copies stay valid, because they refer to the literals in the
    // table and not to memory the vector owns.
    std::vector<std::string_view> ids;
    // Takes the ids straight from the table, so a newly added row shows up here without a second
    // list to maintain, and each id listed is one the lookup finds. A push copies only a pointer
    // and a length. The vector may grow several times on the way, which moves those small views
    // and leaves the text they point at in place.
    for (const auto& row : notes) ids.push_back(row.id);
    // Returned by value, so the vector is moved or built directly in the caller's object, and no
    // state remains here between calls.
    return ids;
}

} // namespace qv::patch
