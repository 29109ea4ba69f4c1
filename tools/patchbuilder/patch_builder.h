#pragma once
// The "patch" form of a patch description: modules by type, plug values and
// wires by plug name, nested containers with named wall plugs. The builder
// makes the document with the document classes themselves (so every module
// gets the plugs its type gives it, and wires pair and name the pass-through
// plugs as an edit would), then writes it through the class writers.
//
//   {"version": 110000,          (optional: 37 to 110000, see below)
//    "document": {...},          (optional: the archive header, see below)
//    "patch": CONTAINER}         (the root container)
//
// CONTAINER: {"title": "...", "modules": [MODULE, ...], "wires": [WIRE, ...],
//             "values": {...}, "switched_off": bool, "programs": [PROGRAM, ...]}
// MODULE:    {"id": "osc", "type": "Oscillator", "title": "...",
//             "values": {"Plug Name": "stored value text", ...},
//             "switched_off": bool, "class": "CUG_with_patches"}
//            and for the type "Container" the CONTAINER keys as well.
//            "class" stores a plain module under another class whose
//            record is a module's alone ("CUG" or "CUG_with_patches"). A
//            panel control ("Slider", "Text Entry", "List Entry", "Button",
//            "Soundfont Player", "Soundfont Oscillator"; the meters,
//            consoles, the response display, the analyser and GenProg
//            are panel controls too,
//            whose values their engine halves set) also takes
//            "value": its value text for every program (a SoundFont
//            module's: the file name, optionally followed by its channel
//            table). Its keys are applied
//            after its container's wires, so they win over what a control
//            takes from the input its first wire drives (title, range,
//            value). Every module with a place of its own on the panel
//            (panel controls, panel objects such as "Image", "Paged
//            Group", "Panel Group", "Sub Panel", the "KeyBoard", a module of an
//            external library that has a face) takes "panel_rect"
//            [l, t, r, b], its
//            place on the container's panel; a module without one refuses
//            it. Likewise "values" of outputs that hold a value (those
//            of "Fixed Values") are set after the wires, which would else
//            give them the value of the input they drive.
//            A "Panel Group" (a document object without plugs) takes
//            "id", "title" and "panel_rect" only; a "Sub Panel" "id",
//            "source" (the title of a container or "VST Plugin" of the
//            same container, whose panel it shows), "scroll_bars" ("Auto",
//            "None", "Enable") and "panel_rect". A "Paged Group" takes
//            "members": [[module id, page], ...], modules of the same
//            container placed relative to the box (a box never holds
//            itself, directly or through another). A "Control Group"
//            takes "children": panel-object modules ({"type", "title",
//            "values", "panel_rect"}) it owns; they cannot be wired.
//            A "Control Plugs" takes "plugs": its watched plugs,
//            [{"name", "direction": "in" (default) or "out", "datatype":
//            "audio" (default), "float" or "text", "list" (a text plug's
//            file filter), "value"}, ...]; each gets the feature plug of
//            the same name through which what it watches is handed to
//            what that plug is wired to. A "VST Plugin" takes "plugin",
//            the fields of its stored record
//            (tools/patchwriter/vst_plugin_writers.cpp), and "channels":
//            {"inputs": N, "outputs": N}, the audio plugs the plug-in it
//            loads will give it (0 to 1,024 each; "Signal in" plugs first,
//            then "Signal Out"), so wires reach them by plug index.
// WIRE:      {"from": ["osc", "Audio Out"], "to": ["filter", "Signal"]}
//            An end is [module id, plug name] or [module id, plug index];
//            of plugs that share the name (a watched plug and its feature
//            plug), the one the other end can be wired to.
//            Module ids are those of the same container; "io" is the
//            container's I/O module. A module's spare input named again
//            once wired (its wire came from a wall plug, so it kept the
//            name) means its unwired copy. An end ["io", "Name"] that names
//            no plug of the I/O module takes its spare: the wire makes a new
//            wall plug pair, and both plugs are named "Name". From outside,
//            the container's plug is then [container id, "Name"]. Inner
//            containers are built before the wires of their parent.
// PROGRAM:   {"name": "...", "values": {"level": {"Level": "0.5"},
//             "cutoff": "2.5", ...}}
//            Program i is the i-th entry (at most 128): its name, the value
//            texts of per-program plugs (feature plugs stored per program)
//            of modules of the same container, and a text for a panel
//            control: its value in that program. Only the root and a
//            container holding a "Patch Select" module have programs.
// Such a container's program memory is written with a record for every
// per-program plug it will own (those of its modules and of inner
// containers without programs of their own): fixed keys, the plug's module
// title as name, and for each of the 128 programs the value described, else
// the plug's own value. Without such plugs or "programs" none is written.
// Children keep the order described (the plug-in's top module is the first
// container among the root's modules), the container's I/O module after
// them. Values are the stored value texts (enum plugs hold the entry's value,
// "Polyphony" of a container the voice count).
//
// Older versions store what they stored: module types by their old number
// up to version 78 (a type without one is refused), a reference to the
// enclosing container at the end of every object's part below version 59,
// program names in the container from version 50 (in its program memory
// from 95270) and values per program from version 95311 only (below it the
// loader makes the parameters and their keys itself; "programs" with
// values are refused).
//
// "document" (optional) holds the header fields of the plug-in document,
// as the "document" form of the patch writer takes them (such as
// "unique_id", "programs", "vendor", "product", "panel"; see
// tools/patchwriter/document_writers.cpp), and the file becomes a whole
// plug-in patch. Without it the file holds the root container alone. Two
// fields would otherwise do nothing visible: a "vendor" shows only with the
// own-branding flag (4 in "flags"), which the form then sets, and the
// plug-in never reads "product"; both are told in the notes.
//
// Every other key is refused; errors name the line and column, and a
// misspelt key, type, id or plug name gets the nearest valid ones. Wires
// that make a feedback loop are refused by the engine build's own check,
// naming the modules by their ids ("synth/voices/osc").
// The module types come from the process's module registry: the caller
// installs the module binders first. Modules of external module libraries
// are those of the libraries the registry holds (the builder loads none
// itself: qvpatch loads those of a folder the user names and, when asked,
// those a description embeds, tools/qvpatch/module_libraries.h; a patch
// that uses them embeds the library for the loader).

#include "tools/patchwriter/json.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::patch {

// A description of any form: "patch" is built here, the others go to the
// class writers (write_patch). Files it names (skin images) are read from
// files_folder when their names are relative.
// Notes, when given, receive what the writer of the description should
// know of its header (one line each).
std::vector<uint8_t> build_patch(std::string_view json_text, const std::string& files_folder = {},
                                 std::vector<std::string>* notes = nullptr);
// The description the class writers get: a "patch" form turned into the
// "document" or "content" form, any other form as parsed.
json::value build_description(std::string_view json_text, std::vector<std::string>* notes = nullptr);

} // namespace qv::patch
