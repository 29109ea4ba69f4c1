/*
 * Renders a module registry as one string, either Markdown or JSON, and keeps no state between
 * calls. Both writers walk registry.Types() in its own order and get their plug rows from
 * reference_plugs_of, which builds a temporary module where it can and falls back to the type's
 * pin list. Panel pins take a second path through gui_pins and reference_rows_of. The rows are
 * plain copied text and numbers, so escaping is left to the last step: cell for Markdown,
 * json_text for JSON.
 */
#include "tools/qvpatch/module_reference.h"

#include "document/CPlug2.h"
#include "engine/InterfaceObject.h"
#include "engine/ModuleRegistry.h"
#include "engine/Module_Info.h"
#include "framework/number_text.h"
#include "panel_modules/CUG_ui.h"
#include "panel_modules/control_ob.h"
#include "tools/qvpatch/module_notes.h"

#include <memory>
#include <string_view>
#include <vector>

namespace qv::patch {

namespace {

// A value outside the four cases prints as "?", so an unexpected direction shows up in the output
// and does not stop the whole reference.
const char* direction_name(int32_t d) {
    switch (d) {
    case DR_IN:
        return "in";
    case DR_OUT:
        return "out";
    case DR_CONTAINER_IO:
        return "container io";
    case DR_PARAMETER:
        return "parameter";
    default:
        return "?";
    }
}

const char* datatype_name(int32_t t) {
    switch (t) {
    case DT_ENUM:
        return "enum";
    case DT_TEXT:
        return "text";
    case DT_MIDI:
        return "midi";
    case DT_DOUBLE:
        return "double";
    case DT_BOOL:
        return "bool";
    case DT_AUDIO:
        return "audio";
    case DT_FLOAT:
        return "float";
    case DT_VST_PARAM:
        return "vst param";
    case DT_INT:
        return "int";
    default:
        return "?";
    }
}

// The cast is there because %X takes an unsigned argument: 26 gives 0x1A, and -1 gives 0xFFFFFFFF
// where int is 32 bits wide.
std::string hex(int32_t v) {
    return qv::format_c("0x%X", static_cast<unsigned>(v));
}

// A table cell: bars escaped, line breaks shown as <br>.
std::string cell(std::string_view text) {
    // An unescaped bar would start a new column and a raw line break would end the table row.
    // Carriage returns are dropped, so a CR LF pair gives one break: "a|b", CR, LF, "c" becomes
    // "a\|b<br>c".
    std::string out;
    for (char c : text) {
        if (c == '|')
            out += "\\|";
        else if (c == '\n')
            out += "<br>";
        else if (c != '\r')
            out += c;
    }
    return out;
}

// Returns the text with its surrounding quotes, so callers add none of their own.
std::string json_text(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // Plain char may be signed; without this cast the bytes of a UTF-8 sequence could be
        // negative, pass the "< 0x20" test and be escaped as control characters. As it is, they
        // are copied unchanged.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (u < 0x20) {
            out += qv::format_c("\\u%04x", u);
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// One plug as the reference shows it.
struct reference_plug_row {
    // The strings are owned copies, because a row made from a temporary module has to outlive it.
    std::string name;
    int32_t direction = 0, datatype = 0, flags = 0;
    // range holds whatever limits the value: a pin's range text, or for a feature's plug its enum
    // list or file filter. It is empty for a feature's plug of another data type.
    std::string default_text, range, hint;
};

using reference_plug_rows = std::vector<reference_plug_row>;

reference_plug_row reference_row_of(const InterfaceObject& p) {
    return {p.GetName().c_str(), p.GetDirection(), p.GetDatatype(), p.GetFlags(),
            p.GetDefault().c_str(), p.GetRangeText().c_str(), p.GetHint().c_str()};
}

reference_plug_rows reference_rows_of(const InterfaceObjectArray& pins) {
    reference_plug_rows rows;
    for (const InterfaceObject& p : pins) rows.push_back(reference_row_of(p));
    return rows;
}

// The plugs a new module of the type gets, made as an edit makes it, in the
// order a description numbers them: a pin's plug as its pin describes it,
// a plug of a feature (a GUI-thread module's, a panel object's mirroring
// its widget, a tab box's pages) as the plug itself says. A type that makes
// no module shows its pins.
reference_plug_rows reference_plugs_of(const std::string& id, const Module_Info& type) {
    const InterfaceObjectArray& pins = type.GetPinList();
    // The unique_ptr frees the module on every return; m and the plug pointers below only borrow
    // from it. If nothing was made, the cast yields null, just as it does for an object that is
    // not a CUG, and both cases end in the pin list.
    std::unique_ptr<CDocOb> made(CDocOb::CreateModuleByName(CString(std::string_view(id))));
    auto* m = dynamic_cast<CUG*>(made.get());
    if (!m) return reference_rows_of(pins);
    // Setup has to come before the plugs are read.
    m->Setup(false);
    reference_plug_rows rows;
    for (CPlug2* p : m->GetPlugs()) {
        const int pin = p->GetPinIndex();
        // The sign is tested before the cast, since a negative index would turn into a huge
        // size_t. With three pins, index 2 takes its row from pins[2], while -1 or 3 falls through
        // to the plug itself.
        if (pin >= 0 && static_cast<size_t>(pin) < pins.size()) {
            rows.push_back(reference_row_of(pins[static_cast<size_t>(pin)]));
            continue;
        }
        const int32_t datatype = p->GetDatatype();
        // Only enum and text plugs have something to list here; the others get an empty range.
        const CString range = datatype == DT_ENUM   ? p->GetEnumList()
                              : datatype == DT_TEXT ? p->GetFileFilter()
                                                    : CString();
        rows.push_back({p->GetName().c_str(), p->GetDirection(), datatype, p->GetFlags(),
                        p->GetValueText().c_str(), range.c_str(), p->GetHint().c_str()});
    }
    return rows;
}

// Null stands for both "not a Module_Info2" and "no panel pins", so callers need one test to leave
// the section out. The pointer leads into the type and is good only as long as the type is.
const InterfaceObjectArray* gui_pins(const Module_Info& type) {
    auto* gui = dynamic_cast<const Module_Info2*>(&type);
    return gui && !gui->GetGuiPinList().empty() ? &gui->GetGuiPinList() : nullptr;
}

void markdown_pins(std::string& out, const reference_plug_rows& pins) {
    out += "| # | plug | direction | data type | default | range or list | flags | hint |\n";
    out += "|---|---|---|---|---|---|---|---|\n";
    // The number in the first column is the row's position in the list, not the pin index, so the
    // rows must arrive in the order in which descriptions number plugs.
    for (size_t i = 0; i < pins.size(); ++i) {
        const reference_plug_row& p = pins[i];
        // Names, defaults, ranges and hints may hold any text and go through cell; the direction
        // and data type words are fixed and need no escaping.
        out += "| " + std::to_string(i) + " | " + cell(p.name) + " | " + direction_name(p.direction) + " | " +
               datatype_name(p.datatype) + " | " + cell(p.default_text) + " | " + cell(p.range) + " | " +
               hex(p.flags) + " | " + cell(p.hint) + " |\n";
    }
}

void json_pins(std::string& out, const reference_plug_rows& pins) {
    out += "[";
    for (size_t i = 0; i < pins.size(); ++i) {
        const reference_plug_row& p = pins[i];
        // The comma goes before every entry but the first, because JSON allows none after the
        // last.
        out += i ? ",\n    " : "\n    ";
        out += "{\"index\": " + std::to_string(i) + ", \"name\": " + json_text(p.name) +
               ", \"direction\": \"" + direction_name(p.direction) + "\", \"datatype\": \"" +
               datatype_name(p.datatype) + "\", \"default\": " + json_text(p.default_text) +
               ", \"list\": " + json_text(p.range) + ", \"flags\": " + std::to_string(p.flags) +
               ", \"hint\": " + json_text(p.hint) + "}";
    }
    // An empty list closes on the same line as "[]"; otherwise the bracket gets a line of its own.
    out += pins.empty() ? "]" : "\n   ]";
}

} // namespace

std::string module_reference_markdown(const ModuleRegistry& registry) {
    std::string out =
        "# Module reference\n\n"
        "Every module type the patch tool knows, in id order, with its plugs in pin order. The build\n"
        "writes this file from the module registry (`qvpatch --list-modules`); a test fails when the\n"
        "copy in `docs/` differs (`cmake --build BUILD --target update_module_reference` renews it).\n\n"
        "A description names a type by its id (`\"type\"`) and a plug by its name or its number\n"
        "(`[\"osc\", \"Audio Out\"]`, `[\"osc\", 3]`). `\"values\"` take the default's form: enum plugs\n"
        "hold the value of an entry of their list. An audio plug's range is four numbers (the last two\n"
        "are a slider's top and bottom); a text plug's is a file filter or empty. Types marked hidden\n"
        "are made by the system itself or kept for old patches; \"no DSP class\" marks types without\n"
        "an engine side here: they load, but take no part in the sound. Each type shows the plugs a\n"
        "new module of it gets, in the order a description numbers them: its pins, and the plugs of\n"
        "its features among them (a patch may store others).\n";
    for (const auto& [id, type] : registry.Types()) {
        out += "\n## " + cell(id) + "\n\n";
        // Collects the line under the heading. Type flags are always written, so the optional
        // parts before them can end in a comma and those after them can begin with one.
        std::string facts;
        const std::string name = type->GetName().c_str();
        // The name is shown only where it differs from the id, which the heading already gives.
        if (name != id) facts += "name \"" + cell(name) + "\", ";
        const std::string group = type->GetGroupName().c_str();
        if (!group.empty()) facts += "group \"" + cell(group) + "\", ";
        facts += "type flags " + hex(type->GetFlags());
        // A negative number means the type has none; 0 is a real number and is printed.
        if (type->GetOldNumericId() >= 0) facts += ", old number " + std::to_string(type->GetOldNumericId());
        if (type->GetFlags() & MT_HIDDEN) facts += ", hidden";
        if (!type->HasDspFactory()) facts += ", no DSP class";
        out += facts + "\n\n";
        // The note goes in without cell, so any Markdown in it takes effect.
        if (const std::string_view note = module_note(id); !note.empty()) out += std::string(note) + "\n\n";
        const reference_plug_rows plugs = reference_plugs_of(id, *type);
        if (plugs.empty())
            out += "No plugs.\n";
        else
            markdown_pins(out, plugs);
        // Panel pins get a second table with numbering that starts again at 0.
        if (const InterfaceObjectArray* gui = gui_pins(*type)) {
            out += "\nPanel plugs:\n\n";
            markdown_pins(out, reference_rows_of(*gui));
        }
    }
    return out;
}

// Unlike the Markdown form, this one writes name, group and old_number for every type, even when
// empty or negative, and flags as decimal numbers. Only "note" and "panel_plugs" can be missing,
// so a reader has to allow for that.
std::string module_reference_json(const ModuleRegistry& registry) {
    std::string out = "{\"modules\": [";
    bool first = true;
    for (const auto& [id, type] : registry.Types()) {
        out += first ? "\n  " : ",\n  ";
        first = false;
        out += "{\"id\": " + json_text(id) + ", \"name\": " + json_text(type->GetName().c_str()) +
               ", \"group\": " + json_text(type->GetGroupName().c_str()) +
               ", \"flags\": " + std::to_string(type->GetFlags()) +
               ", \"old_number\": " + std::to_string(type->GetOldNumericId()) +
               ", \"dsp\": " + (type->HasDspFactory() ? "true" : "false");
        if (const std::string_view note = module_note(id); !note.empty())
            out += ", \"note\": " + json_text(note);
        out += ",\n   \"plugs\": ";
        json_pins(out, reference_plugs_of(id, *type));
        if (const InterfaceObjectArray* gui = gui_pins(*type)) {
            out += ",\n   \"panel_plugs\": ";
            json_pins(out, reference_rows_of(*gui));
        }
        out += "}";
    }
    return out + "\n]}\n";
}

} // namespace qv::patch
