#include "tools/patchbuilder/patch_builder.h"

#include "document/CContainer.h"
#include "document/CControl.h"
#include "document/CLine2.h"
#include "document/CPlug2.h"
#include "document/CPlugFeature.h"
#include "document/CPlugIO2.h"
#include "document/CPlugNameable.h"
#include "document/CPortal.h"
#include "document/CUG.h"
#include "engine/ModuleRegistry.h"
#include "document/document_services.h"
#include "document/feature.h"
#include "engine/QvAudioMaster.h"
#include "engine/QvException.h"
#include "engine/ug_base.h"
#include "hosting/CPlugin2.h"
#include "hosting/Ctl_VST_Plugin.h"
#include "shell/build_error_text.h"
#include "engine/Module_Info.h"
#include "framework/number_text.h"
#include "panel_modules/CControlPlugs.h"
#include "panel_modules/CDrumSeq.h"
#include "panel_modules/CPanelBox2.h"
#include "panel_modules/CStepSeq2.h"
#include "panel_modules/CTabBox.h"
#include "panel_modules/Ctl_Keyboard2.h"
#include "panel_modules/Ctl_WaveShape.h"
#include "panel_modules/control_group_ob.h"
#include "panel_modules/control_ob.h"
#include "tools/patchwriter/json.h"
#include "tools/patchwriter/nearest_names.h"
#include "tools/patchwriter/patch_writer.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <string>

namespace qv::patch {

namespace {

using json::value;

// --- building the document ------------------------------------------------------

void refuse_unused(const value& node, const char* what) {
    node.refuse_unused(what);
}

std::vector<std::string> plug_names(CUG* m, bool (*keep)(const CPlug2*) = nullptr) {
    std::vector<std::string> names;
    for (CPlug2* p : m->GetPlugs())
        if (!keep || keep(p)) names.emplace_back(p->GetName().c_str());
    return names;
}

std::vector<std::string> id_names(const std::map<std::string, CUG*>& ids, bool with_io) {
    std::vector<std::string> names;
    for (const auto& entry : ids) names.push_back(entry.first);
    if (with_io) names.emplace_back("io");
    return names;
}

std::vector<std::string> module_type_ids() {
    std::vector<std::string> names;
    for (const auto& [id, type] : ModuleRegistry::Instance().Types())
        if (!(type->GetFlags() & MT_HIDDEN)) names.push_back(id);
    return names;
}

constexpr int program_count = 128;

// Versions at which what the patch form writes changes (the document reader
// gates the same fields).
constexpr int oldest_version = 37;                  // modules store their type from here
constexpr int last_version_with_index = 78;         // ... as an old number up to here
constexpr int first_version_without_parent = 59;    // every object ends with its parent below
constexpr int first_version_with_skin = 48;
constexpr int first_version_with_names = 50;        // program names, in the container ...
constexpr int first_version_with_manager = 95270;   // ... then in its patch manager
constexpr int first_version_with_values = 95311;    // the manager keeps per-program values
constexpr int last_version_without_parameter_names = 95390;
constexpr int first_version_with_panel_rect = 94951;
constexpr int first_version_with_io_datatype = 94962;
constexpr int first_version_with_extra_flags = 95162;

// The plugs the loader gives a per-program parameter (CPlug2::Setup), of
// the data types a parameter can hold.
bool is_program_plug(const CPlug2* p) {
    if (p->IsUnusedSpare()) return false;
    const int32_t f = p->GetFlags();
    const bool store = (f & (IO_UI_FEATURE | IO_PATCH_STORE)) == (IO_UI_FEATURE | IO_PATCH_STORE);
    const bool input = p->IsFeaturePlug() && p->GetDirection() == DR_IN && (f & IO_PATCH_PARAM_INPUT);
    if (!store && !input) return false;
    switch (p->GetDatatype()) {
    case DT_ENUM:
    case DT_TEXT:
    case DT_BOOL:
    case DT_FLOAT:
    case DT_INT:
        return true;
    default:
        return false;
    }
}

// A container that holds the program memory once loaded: the root, and a
// container with a program selector (CContainer::Setup).
bool owns_programs(const CContainer* c) {
    return !c->GetParent() || c->HasPatchSelect();
}

// The "programs" of a container, resolved: names and per-plug value texts.
struct program_list {
    std::vector<const value*> names; // none: the default name
    std::vector<std::map<CPlug2*, std::string>> values;
};

// A control's module fields wait until its container's wires are made: a
// first wire from a control makes it take over the input it drives (title,
// range, value), and what the description says must win over that.
struct pending_control {
    CControl* control;
    const value* node;
};

// Likewise the value of an output that holds one ("Fixed Values"): its first
// wire makes it take over the value of the input it drives.
struct pending_value {
    CPlug2* plug;
    CString text;
};

// A tab box's members name modules of its container by id: they are found
// once every module of the container is made.
struct pending_members {
    CTabBox* box;
    const value* members;
};

// What the modules of one container are known by while it is built.
struct pending_source {
    CPortal* sub_panel;
    const value* source;
};

struct container_scope {
    std::map<std::string, CUG*> ids;         // modules, for wires and programs
    std::map<std::string, CDocOb*> objects;  // every object with an id
    std::vector<pending_control> controls;
    std::vector<pending_value> outputs;
    std::vector<pending_members> boxes;
    std::vector<pending_source> sources;
};

class document_builder {
public:
    const std::map<CContainer*, program_list>& programs() const { return programs_; }
    const std::map<const CUG*, std::string>& stored_classes() const { return stored_classes_; }
    const std::map<const CUG*, const value*>& plugin_fields() const { return plugin_fields_; }
    // A module as the description names it: the ids of its containers and
    // its own ("synth/voices/osc"), or its title where it has no id.
    std::string name_of(const CDocOb* d) const {
        auto it = paths_.find(d);
        return it != paths_.end() ? it->second : std::string(const_cast<CDocOb*>(d)->GetTitle().c_str());
    }
    // Where the module is described; none for what the builder made itself.
    const value* node_of(const CDocOb* d) const {
        auto it = nodes_.find(d);
        return it == nodes_.end() ? nullptr : it->second;
    }

    std::unique_ptr<CContainer> build_root(const value& body) {
        if (!body.is_object()) body.fail("the patch is a container description (an object)");
        std::unique_ptr<CContainer> root(make_container(body));
        root->SetTitle("Main");
        root->Setup(false);
        fill_container(root.get(), body);
        refuse_unused(body, "the patch");
        return root;
    }

private:
    static CContainer* make_container(const value& at) {
        auto* c = dynamic_cast<CContainer*>(CDocOb::CreateModuleByName("Container"));
        if (!c) at.fail("the module type \"Container\" cannot be made");
        return c;
    }

    void fill_container(CContainer* c, const value& body) {
        set_module_fields(c, body);
        container_scope s;
        // A new child goes to the front of the list: adding the modules last
        // first leaves them in the order described.
        if (const value* modules = body.take("modules")) {
            const auto& list = modules->as_array();
            for (auto it = list.rbegin(); it != list.rend(); ++it) add_module(c, *it, s);
        }
        for (const pending_members& b : s.boxes) add_members(b, s);
        for (const pending_source& p : s.sources) check_source(p);
        if (const value* wires = body.take("wires"))
            for (const value& w : wires->as_array()) add_wire(c, w, s.ids);
        for (const pending_value& v : s.outputs) v.plug->SetValueText(v.text);
        for (const pending_control& p : s.controls) {
            set_module_fields(p.control, *p.node);
            set_control_value(p.control, *p.node);
            set_panel_rect(p.control, *p.node);
            refuse_unused(*p.node, "a module");
        }
        if (const value* programs = body.take("programs")) read_programs(c, *programs, s.ids);
    }

    // "members": [[id, page], ...] of the box's container.
    static void add_members(const pending_members& b, const container_scope& s) {
        for (const value& m : b.members->as_array()) {
            const auto& pair = m.as_array();
            if (pair.size() != 2) m.fail("a member is [module id, page]");
            const std::string& id = pair[0].as_string();
            auto it = s.objects.find(id);
            if (it == s.objects.end()) {
                std::vector<std::string> names;
                for (const auto& entry : s.objects) names.push_back(entry.first);
                pair[0].fail("no module with the id \"" + id + "\" in this container" + did_you_mean(id, names));
            }
            auto* inner = dynamic_cast<CTabBox*>(it->second);
            if (b.box->Holds(it->second) || (inner && inner->Holds(b.box)))
                pair[0].fail("a \"Paged Group\" cannot hold itself, nor the same module twice");
            const int64_t page = pair[1].as_int();
            if (page < 0 || page >= CTabBox::max_pages) pair[1].fail("a page from 0");
            b.box->AddMember(it->second, static_cast<int>(page));
        }
    }

    // A "Sub Panel" shows a container or hosted plug-in of its own container.
    static void check_source(const pending_source& p) {
        if (p.sub_panel->FindSubPanelSource()) return;
        std::vector<std::string> titles;
        const std::string list = p.sub_panel->GetSubPanelList().c_str();
        for (size_t at = list.find(','); at != std::string::npos;) {
            const size_t next = list.find(',', at + 1);
            titles.push_back(list.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
            at = next;
        }
        p.source->fail("no container or \"VST Plugin\" titled \"" + p.source->as_string() +
                       "\" in this container" + did_you_mean(p.source->as_string(), titles));
    }

    // "source" and "scroll_bars" of a "Sub Panel".
    static void set_sub_panel_fields(CPortal* p, const value& node, container_scope& s) {
        if (const value* source = node.take("source")) {
            p->SetSourceName(CString(std::string_view(source->as_string())));
            if (!source->as_string().empty()) s.sources.push_back({p, source});
        }
        if (const value* mode = node.take("scroll_bars")) {
            static const char* const modes[] = {"Auto", "None", "Enable"};
            const auto* it = std::find(std::begin(modes), std::end(modes), mode->as_string());
            if (it == std::end(modes)) mode->fail("scroll bars are \"Auto\", \"None\" or \"Enable\"");
            p->SetScrollBarsMode(static_cast<int>(it - std::begin(modes)));
        }
    }

    void read_programs(CContainer* c, const value& node, const std::map<std::string, CUG*>& ids) {
        if (!owns_programs(c))
            node.fail("only the root and a container holding a \"Patch Select\" module have programs");
        const auto& list = node.as_array();
        if (list.size() > static_cast<size_t>(program_count))
            node.fail("at most " + std::to_string(program_count) + " programs");
        program_list& out = programs_[c];
        for (const value& program : list) {
            if (!program.is_object()) program.fail("a program is an object with \"name\" and \"values\"");
            const value* name = program.take("name");
            if (name) name->as_string();
            out.names.push_back(name);
            auto& values = out.values.emplace_back();
            if (const value* v = program.take("values")) {
                if (!v->is_object()) v->fail("\"values\" is an object of module ids");
                for (const auto& [id, plugs] : v->members()) {
                    auto it = ids.find(id);
                    if (it == ids.end())
                        plugs.fail("no module with the id \"" + id + "\" in this container" +
                                   did_you_mean(id, id_names(ids, false)));
                    if (plugs.is_string()) {
                        // A panel control's value for this program.
                        auto* control = dynamic_cast<CControl*>(it->second);
                        if (!control) plugs.fail("the module \"" + id + "\" is not a panel control");
                        control->SetSlotText(static_cast<int>(out.names.size()) - 1,
                                             CString(std::string_view(plugs.as_string())));
                        continue;
                    }
                    if (!plugs.is_object())
                        plugs.fail("a module's program values are an object of plug names, or a panel "
                                   "control's value text");
                    for (const auto& [plug_name, text] : plugs.members()) {
                        CPlug2* p = it->second->FindPlugByName(CString(std::string_view(plug_name)));
                        if (!p || !is_program_plug(p))
                            text.fail("the module \"" + id + "\" has no per-program plug \"" + plug_name +
                                      "\"" + did_you_mean(plug_name, plug_names(it->second, is_program_plug)));
                        values[p] = text.as_string();
                    }
                }
            }
            refuse_unused(program, "a program");
        }
    }

    // With outputs, the values of outputs that hold one are kept there, to
    // be set once the wires are made.
    static void set_module_fields(CUG* m, const value& node, std::vector<pending_value>* outputs = nullptr) {
        if (const value* t = node.take("title")) m->SetTitle(CString(std::string_view(t->as_string())));
        if (const value* off = node.take("switched_off"))
            if (off->as_bool() != m->GetOwnSwitchOff()) m->SetSwitchedOffSilently(off->as_bool());
        if (const value* values = node.take("values")) {
            if (!values->is_object()) values->fail("\"values\" is an object of plug names and value texts");
            for (const auto& [name, text] : values->members()) {
                CPlug2* p = m->FindPlugByName(CString(std::string_view(name)));
                if (!p)
                    text.fail("the module \"" + std::string(m->GetTitle().c_str()) + "\" has no plug \"" +
                              name + "\"" + did_you_mean(name, plug_names(m)));
                const CString t(std::string_view(text.as_string()));
                if (outputs && p->GetDirection() == DR_OUT && (p->GetFlags() & IO_OUTPUT_VALUE))
                    outputs->push_back({p, t});
                else
                    p->SetValueText(t);
            }
        }
    }

    // "value": every program's value of a panel control.
    static void set_control_value(CControl* control, const value& node) {
        const value* v = node.take("value");
        if (!v) return;
        const CString text(std::string_view(v->as_string()));
        // A SoundFont module's value names a file the builder neither has
        // nor loads: it is stored as it is.
        const std::string_view cls = control->GetRuntimeClass()->m_lpszClassName;
        if (cls == "Cosc_sf" || cls == "Ctl_SamplePlay2") {
            for (int i = 0; i < control->GetCapacity(); ++i) control->ParseSlotValue(i, text);
            return;
        }
        control->SetAllSlotsText(text);
    }

    // "channels" of a "VST Plugin": its audio plugs, as the plug-in it will
    // load gives them, so that wires can reach each one.
    static void set_plugin_channels(Ctl_VST_Plugin* m, const value& node) {
        const value* channels = node.take("channels");
        if (!channels) return;
        if (!channels->is_object()) channels->fail("\"channels\" is {\"inputs\": N, \"outputs\": N}");
        for (const auto& [key, n] : channels->members()) {
            if (key != "inputs" && key != "outputs") n.fail("\"channels\" holds \"inputs\" and \"outputs\"");
            if (n.as_int() < 0 || n.as_int() > VST_Wrapper::max_channels)
                n.fail("a plug-in has 0 to " + std::to_string(VST_Wrapper::max_channels) + " of each");
            m->CreatePins(key == "inputs" ? DR_IN : DR_OUT, static_cast<int>(n.as_int()));
        }
    }

    // "panel_rect": where a module sits on its container's panel.
    static void set_panel_rect(CDocOb* object, const value& node) {
        const value* r = node.take("panel_rect");
        if (!r) return;
        const auto& a = r->as_array();
        if (a.size() != 4) r->fail("a panel rect is [left, top, right, bottom]");
        int32_t e[4];
        for (size_t i = 0; i < 4; ++i) {
            const int64_t n = a[i].as_int();
            if (n < INT32_MIN || n > INT32_MAX) a[i].fail("a 32-bit integer");
            e[i] = static_cast<int32_t>(n);
        }
        const CRect wanted(e[0], e[1], e[2], e[3]);
        object->SetRect(VIEW_PANEL, wanted);
        if (object->GetRect(VIEW_PANEL) != wanted) r->fail("this module has no place of its own on the panel");
    }

    void add_module(CContainer* c, const value& node, container_scope& s) {
        if (!node.is_object()) node.fail("a module is an object");
        const value* type = node.take("type");
        if (!type) node.fail("a module needs a \"type\"");
        const std::string& type_id = type->as_string();
        CDocOb* made = CDocOb::CreateModuleByName(CString(std::string_view(type_id)));
        if (!made)
            type->fail("no module type \"" + type_id + "\" that makes a module" +
                       did_you_mean(type_id, module_type_ids()));
        c->AddChild(made);
        made->Setup(false);
        auto* m = dynamic_cast<CUG*>(made);
        const value* id = node.take("id");
        if (id) {
            const std::string& name = id->as_string();
            if (name == "io") id->fail("the id \"io\" names the container's I/O module");
            if (!s.objects.emplace(name, made).second) id->fail("two modules with the id \"" + name + "\"");
            if (m) s.ids.emplace(name, m);
        }
        auto container_path = paths_.find(c);
        const std::string prefix = container_path == paths_.end() ? "" : container_path->second + "/";
        if (id) paths_[made] = prefix + id->as_string();
        nodes_[made] = &node;
        if (!m) {
            // A document object of the panel alone (a "Panel Group", a
            // "Sub Panel").
            if (auto* sub_panel = dynamic_cast<CPortal*>(made))
                set_sub_panel_fields(sub_panel, node, s);
            else if (const value* t = node.take("title"))
                made->SetTitle(CString(std::string_view(t->as_string())));
            set_panel_rect(made, node);
            if (!id) paths_[made] = prefix + "(" + made->GetTitle().c_str() + ")";
            refuse_unused(node, "a module");
            return;
        }
        if (auto* watcher = dynamic_cast<CControlPlugs*>(m))
            if (const value* plugs = node.take("plugs")) add_watched_plugs(watcher, *plugs);
        auto* control = dynamic_cast<CControl*>(m);
        if (auto* nested = dynamic_cast<CContainer*>(m)) {
            fill_container(nested, node);
        } else if (control) {
            s.controls.push_back({control, &node});
        } else {
            set_module_fields(m, node, &s.outputs);
            set_panel_rect(m, node);
            set_panel_parts(m, node, s);
        }
        if (auto* vst = dynamic_cast<Ctl_VST_Plugin*>(m)) {
            if (const value* fields = node.take("plugin")) {
                if (!fields->is_object()) fields->fail("\"plugin\" is an object of the module's stored fields");
                plugin_fields_[m] = fields;
            }
            set_plugin_channels(vst, node);
        }
        if (const value* cls = node.take("class")) {
            // Classes whose stored record is a plain module's.
            const std::string& name = cls->as_string();
            if (std::string_view(m->GetRuntimeClass()->m_lpszClassName) != "CUG" ||
                (name != "CUG" && name != "CUG_with_patches"))
                cls->fail("a module of this type is stored as its own class");
            stored_classes_[m] = name;
        }
        if (!id) paths_[m] = prefix + "(" + m->GetTitle().c_str() + ")";
        // A control's keys are read once its container is wired.
        if (!control) refuse_unused(node, "a module");
    }

    // "plugs" of a "Control Plugs": its watched plugs (as stored patches hold
    // them), and for each the feature plug through which what it watches
    // reaches what that plug is wired to.
    static void add_watched_plugs(CControlPlugs* m, const value& list) {
        for (const value& p : list.as_array()) {
            if (!p.is_object())
                p.fail("a watched plug is {\"name\", \"direction\", \"datatype\", \"list\", \"value\"}");
            const value* name = p.take("name");
            if (!name || name->as_string().empty()) p.fail("a watched plug needs a \"name\"");
            const CString plug_name(std::string_view(name->as_string()));
            if (m->FindPlugByName(plug_name)) name->fail("two plugs named \"" + name->as_string() + "\"");
            int direction = DR_IN;
            if (const value* d = p.take("direction")) {
                if (d->as_string() != "in" && d->as_string() != "out")
                    d->fail("a watched plug's direction is \"in\" or \"out\"");
                direction = d->as_string() == "in" ? DR_IN : DR_OUT;
            }
            int datatype = DT_AUDIO;
            if (const value* t = p.take("datatype")) {
                const std::string& kind = t->as_string();
                if (kind != "audio" && kind != "float" && kind != "text")
                    t->fail("a watched plug's data type is \"audio\", \"float\" or \"text\"");
                datatype = kind == "audio" ? DT_AUDIO : kind == "float" ? DT_FLOAT : DT_TEXT;
            }
            CString filter;
            if (const value* l = p.take("list")) {
                if (datatype != DT_TEXT) l->fail("only a text plug has a list (its file filter)");
                filter = CString(std::string_view(l->as_string()));
            }
            CString initial = datatype == DT_TEXT ? CString() : CString("0");
            if (const value* v = p.take("value")) initial = CString(std::string_view(v->as_string()));
            m->AddPlug(new CPlugControled(m, plug_name, direction, datatype, filter, initial));
            refuse_unused(p, "a watched plug");
        }
        m->UpdateFeaturePlugs();
    }

    // A "Paged Group"'s "members" (once the container's modules are made)
    // and a "Control Group"'s "children" (made here: panel objects with a
    // title, values and a place, unwired).
    static void set_panel_parts(CUG* m, const value& node, container_scope& s) {
        if (auto* box = dynamic_cast<CTabBox*>(m))
            if (const value* members = node.take("members")) s.boxes.push_back({box, members});
        auto* group = dynamic_cast<control_group_ob*>(m);
        const value* children = group ? node.take("children") : nullptr;
        if (!children) return;
        for (const value& child : children->as_array()) {
            if (!child.is_object()) child.fail("a child is a module object");
            const value* type = child.take("type");
            if (!type) child.fail("a child needs a \"type\"");
            CDocOb* made = CDocOb::CreateModuleByName(CString(std::string_view(type->as_string())));
            auto* part = dynamic_cast<control_ob_base*>(made);
            if (!part) {
                delete made;
                type->fail("a \"Control Group\" holds panel objects (\"Image\", \"Text Entry2\", ...)");
            }
            group->AppendChild(part);
            part->Setup(false);
            set_module_fields(part, child);
            set_panel_rect(part, child);
            refuse_unused(child, "a child");
        }
    }

    std::map<CContainer*, program_list> programs_;
    std::map<const CUG*, std::string> stored_classes_;
    // "plugin" of a "VST Plugin": the fields of its stored record.
    std::map<const CUG*, const value*> plugin_fields_;
    std::map<const CDocOb*, std::string> paths_;
    std::map<const CDocOb*, const value*> nodes_;

    struct end {
        CUG* module = nullptr;
        CPlug2* plug = nullptr;
        CString wall_name; // a new wall plug pair gets this name
        // Further plugs of the same name (a watched plug of "Control Plugs"
        // and the feature plug through which it is handed on).
        std::vector<CPlug2*> namesakes;
    };

    static end find_end(CContainer* c, const value& v, const std::map<std::string, CUG*>& ids) {
        const auto& a = v.as_array();
        if (a.size() != 2) v.fail("a wire end is [module id, plug name or index]");
        const std::string& id = a[0].as_string();
        end e;
        if (id == "io") {
            e.module = c->EnsureIoModule();
        } else {
            auto it = ids.find(id);
            if (it == ids.end())
                a[0].fail("no module with the id \"" + id + "\" in this container" + did_you_mean(id, id_names(ids, true)));
            e.module = it->second;
        }
        if (a[1].is_int()) {
            e.plug = e.module->GetPlugAt(static_cast<int>(a[1].as_int()));
            if (!e.plug) a[1].fail("no plug at that index");
            return e;
        }
        const CString name(std::string_view(a[1].as_string()));
        e.plug = e.module->FindPlugByName(name);
        if (!e.plug && id == "io") {
            // A new wall plug: the I/O module's spare pairs on its first wire.
            for (CPlug2* p : e.module->GetPlugs())
                if (p->IsPassThrough() && p->IsUnusedSpare()) {
                    e.plug = p;
                    e.wall_name = name;
                    break;
                }
        }
        if (e.plug && e.plug->GetDirection() == DR_IN && (e.plug->GetFlags() & IO_AUTODUPLICATE) &&
            !e.plug->IsPassThrough() && e.plug->GetLineCount() > 0) {
            // A spare input keeps its name when its wire brings none (from a
            // wall plug), and its fresh copy has it too: the name stands for
            // that copy, so each wire gets an input of its own.
            for (CPlug2* p : e.module->GetPlugs())
                if (p->GetPinIndex() == e.plug->GetPinIndex() && p->IsUnusedSpare() && p->GetName() == name) {
                    e.plug = p;
                    break;
                }
        }
        if (!e.plug)
            a[1].fail("the module \"" + id + "\" has no plug \"" + a[1].as_string() + "\"" +
                      did_you_mean(a[1].as_string(), plug_names(e.module)));
        if (e.wall_name.IsEmpty())
            for (CPlug2* p : e.module->GetPlugs())
                if (p != e.plug && p->GetName() == name && !p->IsUnusedSpare()) e.namesakes.push_back(p);
        return e;
    }

    static void add_wire(CContainer* c, const value& node, const std::map<std::string, CUG*>& ids) {
        if (!node.is_object()) node.fail("a wire is an object with \"from\" and \"to\"");
        const value* from = node.take("from");
        const value* to = node.take("to");
        if (!from || !to) node.fail("a wire needs \"from\" and \"to\"");
        end a = find_end(c, *from, ids);
        end b = find_end(c, *to, ids);
        CString why;
        if (!a.plug->CanConnect(b.plug, why)) {
            // Of plugs that share a name, the pair that can be wired.
            bool found = false;
            a.namesakes.insert(a.namesakes.begin(), a.plug);
            b.namesakes.insert(b.namesakes.begin(), b.plug);
            for (CPlug2* x : a.namesakes)
                for (CPlug2* y : b.namesakes) {
                    CString other;
                    if (!found && (x != a.plug || y != b.plug) && x->CanConnect(y, other)) {
                        a.plug = x;
                        b.plug = y;
                        found = true;
                    }
                }
            if (!found) node.fail("these plugs cannot be wired: " + std::string(why.c_str()));
        }
        if (!a.plug->ConnectTo(b.plug)) node.fail("these plugs cannot be wired");
        for (const end* e : {&a, &b})
            if (!e->wall_name.IsEmpty()) e->plug->SetName(e->wall_name);
        refuse_unused(node, "a wire");
    }
};

// A document of its own for the feedback check: an engine that is built,
// never run.
struct check_application : application_services, document_services {
    QvAudioMaster engine{nullptr};
    void AddIdleClient(CDocOb*) override {}
    void RemoveIdleClient(CDocOb*) override {}
    void ShowHelp(const CString&) override {}
    QvAudioMaster* GetEngine() override { return &engine; }
    void SetModifiedFlag() override {}
    void OpenView(CDocOb*, int, const CString&) override {}
    application_services* GetApplication() override { return this; }
};

// The engine build's own order check refuses a loop of wires (a module fed
// by one it feeds); a description is refused by it too, before anything is
// written, naming the two modules it reports.
void refuse_feedback(CContainer* root, const document_builder& builder, const value& at) {
    check_application app;
    root->SetDocument(&app);
    std::unique_ptr<ug_base> dsp;
    std::string loop;
    const value* place = &at;
    try {
        dsp.reset(root->CreateDspObject());
        if (dsp) root->FinishDspBuild();
    } catch (const QvException& e) {
        if (e.GetCode() == QvException::feedback_path && dsp) {
            const CDocOb* a = reported_document_module(e.GetSecond());
            const CDocOb* b = reported_document_module(e.GetFirst());
            auto named = [&](const CDocOb* d) {
                const Module_Info* type = d->GetModuleType();
                return "\"" + builder.name_of(d) + "\"" +
                       (type ? std::string(" (") + type->GetUniqueId().c_str() + ")" : std::string());
            };
            if (a && builder.node_of(a)) place = builder.node_of(a);
            // Two engine modules of one document module: a helper the build
            // added (an adder of wires into one plug) lies on the loop.
            if (a && b && e.GetFirst() == e.GetSecond())
                loop = "the module " + named(a) + " is wired to itself";
            else if (a && b && a == b)
                loop = "the wires make a feedback loop back into " + named(a);
            else if (a && b)
                loop = "the wires make a feedback loop through " + named(a) + " and " + named(b);
            else
                loop = "the wires make a feedback loop";
        }
        // Other refusals of the build are the plug-in's to report.
    } catch (const std::exception&) {
    }
    root->ForgetDspObject();
    dsp.reset();
    root->SetDocument(nullptr);
    if (!loop.empty()) place->fail(loop + "; the engine would refuse to build it");
}

// --- writing it as class nodes -----------------------------------------------------

class node_maker {
public:
    node_maker(const value& at, const std::map<CContainer*, program_list>& programs,
               const std::map<const CUG*, std::string>& stored_classes,
               const std::map<const CUG*, const value*>& plugin_fields, int version)
        : at_(at), programs_(programs), v_(version), stored_classes_(stored_classes), plugin_fields_(plugin_fields) {}

    value container(CContainer* c) {
        for (CDocOb* d : c->GetChildren())
            if (auto* box = dynamic_cast<CTabBox*>(d))
                for (const CTabBox::member& m : box->GetMembers()) members_.push_back(m.object);
        value n = module(c, "CContainer");
        if (v_ >= first_version_with_manager)
            n.set("patch_manager", manager(c));
        else if (v_ >= first_version_with_names)
            old_program_names(n, c);
        else if (programs_.count(c))
            at_.fail("documents below version " + std::to_string(first_version_with_names) +
                     " store no programs");
        value children = value::make_array(at_);
        // Read back, every non-wire child goes to the front: write them last
        // first so the list keeps its order.
        const std::vector<CDocOb*>& list = c->GetChildren();
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (!dynamic_cast<CLine2*>(*it)) children.push(child(*it));
        for (CDocOb* d : list)
            if (auto* w = dynamic_cast<CLine2*>(d)) children.push(wire(w));
        n.set("children", std::move(children));
        if (v_ >= first_version_with_panel_rect) n.set("panel_rect", rect(c->GetRect(VIEW_PANEL)));
        n.set("panel_view_rect", rect(c->GetViewRect(VIEW_PANEL)));
        n.set("structure_view_rect", rect(c->GetViewRect(VIEW_STRUCTURE)));
        n.set("panel_scroll", point(c->GetScrollPosition(VIEW_PANEL)));
        n.set("structure_scroll", point(c->GetScrollPosition(VIEW_STRUCTURE)));
        n.set("view_flags", value::make_int(static_cast<int32_t>(c->GetViewFlags()), at_));
        if (v_ >= first_version_with_skin)
            n.set("skin", text(c->GetSkinName().IsEmpty() ? CString("default") : c->GetSkinName()));
        if (v_ >= first_version_with_panel_rect)
            n.set("hide_spare", value::make_int(c->HidesSparePlug() ? 1 : 0, at_));
        return n;
    }

private:
    // The program memory the container gets once loaded: the records of its
    // per-program parameters, so that their keys (which state chunks name)
    // are the same in every instance, and the programs described. None when
    // there is nothing to store.
    value manager(CContainer* c) {
        if (!owns_programs(c)) return value::make_null(at_);
        auto found = programs_.find(c);
        const program_list* programs = found == programs_.end() ? nullptr : &found->second;
        std::vector<CPlug2*> plugs;
        // Older managers keep names only: the loader makes the parameters,
        // with keys of its own.
        if (v_ >= first_version_with_values)
            collect_program_plugs(c, plugs);
        else if (programs && has_values(*programs))
            at_.fail("documents below version " + std::to_string(first_version_with_values) +
                     " store no values per program");
        if (plugs.empty() && !programs) return value::make_null(at_);

        value m = class_node("CPatchManager", "");
        value names = value::make_array(at_);
        if (programs)
            for (size_t i = 0; i < programs->names.size(); ++i)
                if (const value* name = programs->names[i]) {
                    value pair = value::make_array(at_);
                    pair.push(value::make_int(static_cast<int64_t>(i), at_));
                    pair.push(value::make_string(name->as_string(), at_));
                    names.push(std::move(pair));
                }
        m.set("names", std::move(names));
        if (v_ < first_version_with_values) return m;
        value params = value::make_array(at_);
        int32_t key = 0;
        for (CPlug2* p : plugs) {
            value r = value::make_object(at_);
            r.set("type", value::make_int(parameter_type(p->GetDatatype()), at_));
            r.set("key", value::make_int(++key, at_));
            r.set("plug", ref(id_of(p)));
            // The name the loader would give it, where the record holds one.
            if (v_ > last_version_without_parameter_names) r.set("name", text(p->GetOwner()->GetTitle()));
            value values = value::make_array(at_);
            for (int program = 0; program < program_count; ++program) {
                std::string t = p->GetStoredValueText().c_str();
                if (programs && static_cast<size_t>(program) < programs->values.size()) {
                    auto v = programs->values[static_cast<size_t>(program)].find(p);
                    if (v != programs->values[static_cast<size_t>(program)].end()) t = v->second;
                }
                values.push(typed_value(p->GetDatatype(), t));
            }
            r.set("values", std::move(values));
            params.push(std::move(r));
        }
        m.set("parameters", std::move(params));
        return m;
    }

    static bool has_values(const program_list& programs) {
        for (const auto& v : programs.values)
            if (!v.empty()) return true;
        return false;
    }

    // Versions 50 to 95269: the container itself stores the program names
    // (every program up to the last one named) and the current program.
    void old_program_names(value& n, CContainer* c) {
        auto found = programs_.find(c);
        if (found == programs_.end()) return;
        if (has_values(found->second))
            at_.fail("documents below version " + std::to_string(first_version_with_values) +
                     " store no values per program");
        const auto& given = found->second.names;
        value names = value::make_array(at_);
        size_t count = given.size();
        while (count > 0 && !given[count - 1]) --count;
        for (size_t i = 0; i < count; ++i)
            names.push(given[i] ? value::make_string(given[i]->as_string(), at_)
                                : text(CString::Formatted("Patch %3d", static_cast<int>(i) + 1)));
        n.set("program_names", std::move(names));
    }

    // The container's modules and those of inner containers without program
    // memory of their own, in child order.
    static void collect_program_plugs(CContainer* c, std::vector<CPlug2*>& into) {
        for (CDocOb* d : c->GetChildren()) {
            if (auto* inner = dynamic_cast<CContainer*>(d)) {
                if (!owns_programs(inner)) collect_program_plugs(inner, into);
                continue;
            }
            if (auto* m = dynamic_cast<CUG*>(d))
                for (CPlug2* p : m->GetPlugs())
                    if (is_program_plug(p)) into.push_back(p);
        }
    }

    static int64_t parameter_type(int datatype) {
        switch (datatype) {
        case DT_ENUM:
            return 0;
        case DT_TEXT:
            return 1;
        case DT_BOOL:
            return 4;
        case DT_FLOAT:
            return 6;
        default:
            return 8;
        }
    }

    // A value text as the parameter holds it (CPatchManager::GetPatchParameter).
    value typed_value(int datatype, const std::string& t) {
        switch (datatype) {
        case DT_TEXT:
            return value::make_string(t, at_);
        case DT_BOOL:
            return value::make_int(qv::parse_long32(t.c_str()) != 0 ? 1 : 0, at_);
        case DT_FLOAT:
            return value::make_double(qv::parse_double(t.c_str()), at_);
        default:
            return value::make_int(qv::parse_long32(t.c_str()), at_);
        }
    }

    value child(CDocOb* d) {
        if (auto* c = dynamic_cast<CContainer*>(d)) return container(c);
        auto* m = dynamic_cast<CUG*>(d);
        const std::string_view cls = d->GetRuntimeClass()->m_lpszClassName;
        if (m && cls == "Ctl_VST_Plugin") return plugin_module(m);
        if (auto* external = dynamic_cast<CPlugin*>(d)) return external_module(external, cls.data());
        if (m && cls == "CUG") {
            auto stored = stored_classes_.find(m);
            return module(m, stored == stored_classes_.end() ? "CUG" : stored->second.c_str());
        }
        // Their records are a module's alone.
        if (m && stores_module_record(cls)) return module(m, cls.data());
        if (auto* keys = dynamic_cast<Ctl_Keyboard2*>(d)) {
            value n = module(keys, "Ctl_Keyboard2");
            n.set("panel_rect", rect(keys->GetRect(VIEW_PANEL)));
            return n;
        }
        if (auto* shaper = dynamic_cast<Ctl_WaveShape*>(d)) {
            value n = module(shaper, cls.data());
            if (v_ >= Ctl_WaveShape::first_version_with_rect)
                n.set("panel_rect", rect(shaper->GetRect(VIEW_PANEL)));
            return n;
        }
        if (auto* seq = dynamic_cast<CPattSeq*>(d); seq && default_class_writers().find(cls))
            return sequencer_node(seq, cls.data());
        auto* control = dynamic_cast<CControl*>(d);
        // Controls of the library's classes and of tests' own, whose
        // records are a control's.
        if (control && default_class_writers().find(cls)) return control_node(control, cls.data());
        if (auto* group = dynamic_cast<CPanelBox2*>(d)) return panel_group_node(group);
        if (auto* sub_panel = dynamic_cast<CPortal*>(d)) return sub_panel_node(sub_panel);
        if (auto* box = dynamic_cast<CTabBox*>(d)) return tab_box_node(box);
        if (auto* group = dynamic_cast<control_group_ob*>(d)) return control_group_node(group);
        if (auto* object = dynamic_cast<control_ob*>(d); object && default_class_writers().find(cls))
            return panel_object_node(object, cls.data());
        at_.fail("the patch form cannot write objects of class " + std::string(cls));
    }

    // The module record, then the stored fields the description gave.
    value plugin_module(CUG* m) {
        value n = module(m, "Ctl_VST_Plugin");
        auto it = plugin_fields_.find(m);
        if (it != plugin_fields_.end())
            for (const auto& [key, field] : it->second->members()) n.set(key, field);
        return n;
    }

    // The module record, the module's id in its library and, with a face,
    // its place on the panel.
    value external_module(CPlugin* m, const char* cls) {
        value n = module(m, cls);
        n.set("module_id", text(m->GetModuleId()));
        if (auto* face = dynamic_cast<CPlugin2*>(m)) n.set("panel_rect", rect(face->GetRect(VIEW_PANEL)));
        return n;
    }

    static bool stores_module_record(std::string_view cls) {
        for (const char* c : {"Ctl_PatchSel", "CFeedbackDelay", "CSwitch", "CMidiAutomator", "CControlPlugs",
                              "CUG_ui", "ui_param_enum_in2", "ui_param_enum_in_B", "ui_param_float_in2",
                              "ui_param_float_out2", "ui_param_float_out_b", "ui_param_text_in",
                              // value converters, steppers and spring
                              "ui_float_scaler", "ui_animation_scaler_db", "ui_bitmap_frame", "ui_float_to_bool",
                              "ui_int_to_list", "ui_text_to_float", "ui_incrementor", "ui_incrementor2", "ui_spring",
                              // fans
                              "ui_bool_splitter", "ui_bools_to_enum", "ui_enum_to_bools",
                              // the system command
                              "ui_system_command"})
            if (cls == c) return true;
        return false;
    }

    // The panel-object part after the module record: the reference it
    // drops, its place on the panel.
    value panel_base_node(control_ob_base* m, const char* cls) {
        value n = module(m, cls);
        n.set("reference", value::make_null(at_));
        n.set("panel_rect", rect(m->GetRect(VIEW_PANEL)));
        return n;
    }

    // No records of their own: they meant nothing to the reader either.
    value panel_object_node(control_ob* m, const char* cls) { return panel_base_node(m, cls); }

    value control_group_node(control_group_ob* g) {
        value n = panel_base_node(g, "control_group_ob");
        value children = value::make_array(at_);
        for (control_ob_base* c : g->GetChildren()) {
            auto* object = dynamic_cast<control_ob*>(c);
            const char* cls = c->GetRuntimeClass()->m_lpszClassName;
            if (!object || !default_class_writers().find(cls))
                at_.fail("the patch form cannot write objects of class " + std::string(cls));
            children.push(panel_object_node(object, cls));
        }
        n.set("children", std::move(children));
        return n;
    }

    value tab_box_node(CTabBox* box) {
        value n = panel_base_node(box, "CTabBox");
        n.set("box_rect", rect(box->GetRect(VIEW_PANEL)));
        value members = value::make_array(at_);
        for (const CTabBox::member& m : box->GetMembers()) {
            value pair = value::make_array(at_);
            pair.push(ref(id_of(m.object)));
            pair.push(value::make_int(m.page, at_));
            members.push(std::move(pair));
        }
        n.set("members", std::move(members));
        return n;
    }

    value panel_group_node(CPanelBox2* g) {
        value n = class_node("CPanelBox2", id_of(g));
        if (v_ > 40) docob(n, g);
        n.set("title", text(g->GetTitle()));
        n.set("panel_rect", rect(g->GetRect(VIEW_PANEL)));
        return n;
    }

    value sub_panel_node(CPortal* p) {
        value n = class_node("CPortal", id_of(p));
        docob(n, p);
        n.set("source", text(p->GetSourceName()));
        n.set("rect", rect(p->GetRect(VIEW_PANEL)));
        if (v_ >= 68) n.set("scroll_bars", value::make_int(p->GetScrollBarsMode(), at_));
        return n;
    }

    // The control record, then the sequencer's as made: song, tempo, mode,
    // current pattern and every pattern's steps.
    value sequencer_node(CPattSeq* seq, const char* cls) {
        value n = control_node(seq, cls);
        n.set("tempo", value::make_double(seq->GetTempo(), at_));
        n.set("song_mode", value::make_int(seq->IsSongMode() ? 1 : 0, at_));
        value song = value::make_array(at_);
        for (int bar = 0; bar < CPattSeq::song_length; ++bar) song.push(value::make_int(seq->GetSongEntry(bar), at_));
        n.set("song", std::move(song));
        if (v_ >= 25) n.set("current_pattern", value::make_int(seq->CurrentPattern(), at_));
        value patterns = value::make_array(at_);
        auto* steps = dynamic_cast<CStepSeq2*>(seq);
        auto* drum = dynamic_cast<CDrumSeq*>(seq);
        for (int p = 0; p < CPattSeq::pattern_count; ++p) {
            value pattern = value::make_object(at_);
            value list = value::make_array(at_);
            for (int i = 0; i < seq->StepCountOf(p); ++i) {
                if (drum) {
                    list.push(value::make_int(static_cast<int32_t>(drum->StepWord(p, i)), at_));
                    continue;
                }
                if (!steps) break;
                const step_record& r = steps->StepAt(p, i);
                value step = value::make_array(at_);
                for (int32_t x : {r.note, r.velocity, r.modulation, r.reserved}) step.push(value::make_int(x, at_));
                if (v_ >= 23) step.push(value::make_int(r.slide ? 1 : 0, at_));
                list.push(std::move(step));
            }
            pattern.set(drum ? "words" : "steps", std::move(list));
            patterns.push(std::move(pattern));
        }
        if (steps || drum) n.set("patterns", std::move(patterns));
        return n;
    }

    // The module record, then the control's: every slot as stored (a
    // slider's buttons snap only when read).
    value control_node(CControl* c, const char* cls) {
        value n = module(c, cls);
        n.set("parameter_id", value::make_int(c->GetParameterId(), at_));
        value slots = value::make_array(at_);
        const char* key = nullptr;
        for (int i = 0; i < c->GetCapacity(); ++i) {
            switch (c->GetSlotType()) {
            case SLOT_INT:
                key = "int_slots";
                slots.push(value::make_int(c->GetSlotInt(i), at_));
                break;
            case SLOT_TEXT:
                key = "text_slots";
                slots.push(text(c->GetSlotText(i)));
                break;
            case SLOT_DOUBLE:
                key = "double_slots";
                slots.push(value::make_double(c->CControl::GetSlotDouble(i), at_));
                break;
            default:
                break;
            }
        }
        if (key) n.set(key, std::move(slots));
        n.set("panel_rect", rect(c->GetRect(VIEW_PANEL)));
        n.set("hint", text(c->GetHint()));
        return n;
    }

    value module(CUG* m, const char* cls) {
        // Objects of old documents name their container, tab boxes their
        // members: they need an id.
        const bool named = (v_ < first_version_without_parent && dynamic_cast<CContainer*>(m)) || is_member(m);
        value n = class_node(cls, named ? id_of(m) : "");
        docob(n, m);
        value plugs = value::make_array(at_);
        for (CPlug2* p : m->GetPlugs()) plugs.push(plug(p));
        n.set("plugs", std::move(plugs));
        n.set("title", text(m->GetTitle()));
        n.set("switched_off", value::make_int(m->GetOwnSwitchOff() ? 1 : 0, at_));
        n.set("rect", rect(m->GetRect(VIEW_STRUCTURE)));
        return n;
    }

    value plug(CPlug2* p) {
        const std::string cls = p->GetRuntimeClass()->m_lpszClassName;
        value n = class_node(cls.c_str(), id_of(p));
        const bool feature = cls.rfind("CPlugFeature", 0) == 0;
        n.set("pin", value::make_int(p->GetPinIndex(), at_));
        n.set("value", text(stored_value(p, feature)));
        value wires = value::make_array(at_);
        for (CLine2* w : p->GetLines()) wires.push(ref(id_of(w)));
        n.set("wires", std::move(wires));
        if (feature) {
            auto* f = static_cast<CPlugFeature*>(p);
            n.set("direction", value::make_int(f->GetDirection(), at_));
            n.set("datatype", value::make_int(f->GetDatatype(), at_));
            n.set("feature", value::make_int(f->GetFeatureIndex(), at_));
            n.set("name", text(f->GetName()));
            n.set("list", text(f->GetListText()));
            if (v_ >= first_version_with_extra_flags)
                n.set("extra_flags", value::make_int(static_cast<int32_t>(f->GetExtraFlags()), at_));
            if (auto* relay = dynamic_cast<CPlugFeature3*>(f)) n.set("relay", value::make_int(relay->IsRelay() ? 1 : 0, at_));
            return n;
        }
        if (cls == "CPlug2" || cls == "CPlugGui") return n;
        if (cls == "CPlugNameable") {
            n.set("name", text(p->GetName()));
            return n;
        }
        if (cls == "CPlugControled") {
            auto* c = static_cast<CPlugControled*>(p);
            n.set("name", text(c->GetName()));
            n.set("direction", value::make_int(c->GetDirection(), at_));
            n.set("datatype", value::make_int(c->GetDatatype(), at_));
            n.set("list", text(c->GetListText()));
            return n;
        }
        if (cls == "CPlugIO2") {
            auto* io = static_cast<CPlugIO2*>(p);
            n.set("name", text(io->GetName()));
            n.set("direction", value::make_int(io->GetDirection(), at_));
            n.set("partner", io->GetTwin() ? ref(id_of(io->GetTwin())) : value::make_null(at_));
            // An unpaired plug has no data type yet; the stored field is 16-bit.
            if (v_ >= first_version_with_io_datatype)
                n.set("datatype", value::make_int(io->GetDatatype() < 0 ? 0xFFFF : io->GetDatatype(), at_));
            return n;
        }
        at_.fail("the patch form cannot write plugs of class " + cls);
    }

    // What a plug stores: an input whose value end belongs to its module
    // the value the module holds there (the reader pushes it back), which
    // may differ from the text the plug was made with (the module's own
    // initial values); other plugs, and a relay, which holds no value of its
    // own, their text.
    static CString stored_value(CPlug2* p, bool feature) {
        if (!feature || p->GetDirection() != DR_IN) return p->GetStoredValueText();
        auto* pin_plug = dynamic_cast<CPlugFeature4*>(p);
        const bool modules_end = pin_plug ? !pin_plug->OwnsEnds() : !dynamic_cast<CPlugFeature3*>(p);
        generic_feature* v = modules_end ? p->GetFeatureVariable() : nullptr;
        if (v && !dynamic_cast<generic_control*>(v)) return p->GetValueText();
        return p->GetStoredValueText();
    }

    value wire(CLine2* w) {
        value n = class_node("CLine2", id_of(w));
        docob(n, w);
        n.set("source", ref(id_of(w->GetSource())));
        n.set("destination", ref(id_of(w->GetDestination())));
        return n;
    }

    void docob(value& n, CDocOb* d) {
        Module_Info* type = d->GetModuleType();
        if (v_ > last_version_with_index) {
            if (type) n.set("type", text(type->GetUniqueId()));
        } else {
            n.set("legacy_index", value::make_int(old_number(type), at_));
        }
        if (v_ < first_version_without_parent) {
            doc_parent* parent = d->GetParent();
            CDocOb* container = parent ? parent->ParentObject() : nullptr;
            n.set("old_parent", container ? ref(id_of(container)) : value::make_null(at_));
        }
    }

    // The number by which documents up to version 78 name a type; -1 (no
    // type) for none.
    int32_t old_number(Module_Info* type) const {
        if (!type) return -1;
        const int32_t number = type->GetOldNumericId();
        if (number < 0 || ModuleRegistry::Instance().IdFromLegacyIndex(number) != type->GetUniqueId())
            at_.fail("the module type \"" + std::string(type->GetUniqueId().c_str()) +
                     "\" has no number a document of version " + std::to_string(v_) + " can store");
        return number;
    }

    value class_node(const char* cls, const std::string& id) {
        value n = value::make_object(at_);
        n.set("class", value::make_string(cls, at_));
        if (!id.empty()) n.set("id", value::make_string(id, at_));
        return n;
    }

    std::string id_of(const void* object) {
        auto [it, added] = ids_.emplace(object, std::string());
        if (added) {
            char text[24] = {'o'};
            const char* end = std::to_chars(text + 1, text + sizeof text, ids_.size()).ptr;
            it->second.assign(text, static_cast<size_t>(end - text));
        }
        return it->second;
    }

    value ref(const std::string& id) {
        value n = value::make_object(at_);
        n.set("ref", value::make_string(id, at_));
        return n;
    }

    value text(const CString& s) { return value::make_string(s.c_str(), at_); }

    value rect(const CRect& r) {
        value a = value::make_array(at_);
        for (int32_t x : {r.left, r.top, r.right, r.bottom}) a.push(value::make_int(x, at_));
        return a;
    }

    value point(const CPoint& p) {
        value a = value::make_array(at_);
        a.push(value::make_int(p.x, at_));
        a.push(value::make_int(p.y, at_));
        return a;
    }

    const value& at_;
    const std::map<CContainer*, program_list>& programs_;
    const int v_;
    std::map<const void*, std::string> ids_;
    const std::map<const CUG*, std::string>& stored_classes_;
    const std::map<const CUG*, const value*>& plugin_fields_;
    std::vector<const CDocOb*> members_; // of tab boxes: their nodes are named
    bool is_member(const CDocOb* d) const { return std::find(members_.begin(), members_.end(), d) != members_.end(); }
};

// A plug-in plays the first container among the root's modules that is not
// switched off (its top module) and refuses to open without one: a
// description of a plug-in patch without one is refused here, saying why.
void refuse_without_top_module(CContainer* root, const value& body) {
    for (CDocOb* d : root->GetChildren())
        if (auto* c = dynamic_cast<CContainer*>(d); c && !c->IsSwitchedOff()) return;
    body.fail("the plug-in plays the first \"Container\" among the patch's modules that is not switched off, "
              "and this patch has none, so the plug-in would refuse to open: put the modules, and their wires "
              "to [\"io\", ...], inside a \"Container\"");
}

// The plug-in document's header flag that brings the document's own vendor
// text to the host (and drops the product suffix from the effect name).
constexpr int64_t own_branding_flag = 4;

// The "document" header for the writer, with the flag a given vendor needs.
value header_form(const value& settings, std::vector<std::string>* notes) {
    if (!settings.is_object()) settings.fail("\"document\" is an object of header fields");
    const value* vendor = settings.find("vendor");
    const value* flags = settings.find("flags");
    const bool branded = vendor && vendor->is_string() && !vendor->as_string().empty() &&
                         (!flags || (flags->is_int() && !(flags->as_int() & own_branding_flag)));
    value form = value::make_object(settings);
    for (const auto& [key, v] : settings.members()) {
        if (key == "root") v.fail("the root of the \"patch\" form is \"patch\"");
        if (key == "flags" && branded)
            form.set(key, value::make_int(v.as_int() | own_branding_flag, v));
        else
            form.set(key, v);
    }
    if (branded && !flags) form.set("flags", value::make_int(own_branding_flag, settings));
    if (!notes) return form;
    if (branded)
        notes->push_back("\"vendor\" shows only with the own-branding flag (4 in \"flags\"), which is now set: "
                         "hosts also show the effect name as the top container's title alone, without "
                         "\" - Corvalune\"");
    if (settings.find("product"))
        notes->push_back("\"product\" has no effect: the plug-in answers hosts an empty product name");
    return form;
}

} // namespace

std::vector<uint8_t> build_patch(std::string_view json_text, const std::string& files_folder,
                                 std::vector<std::string>* notes) {
    return write_patch(build_description(json_text, notes), default_class_writers(), files_folder);
}

value build_description(std::string_view json_text, std::vector<std::string>* notes) {
    value doc = json::parse(json_text);
    if (!doc.is_object() || !doc.find("patch")) return doc;
    int version = current_document_version;
    if (const value* v = doc.take("version")) {
        if (v->as_int() < oldest_version || v->as_int() > current_document_version)
            v->fail("the patch form writes versions " + std::to_string(oldest_version) + " to " +
                    std::to_string(current_document_version));
        version = static_cast<int>(v->as_int());
    }
    const value* body = doc.take("patch");
    document_builder builder;
    std::unique_ptr<CContainer> root = builder.build_root(*body);
    refuse_feedback(root.get(), builder, *body);

    value generated = value::make_object(doc);
    generated.set("version", value::make_int(version, doc));
    value root_node =
        node_maker(*body, builder.programs(), builder.stored_classes(), builder.plugin_fields(), version).container(root.get());
    if (const value* settings = doc.take("document")) {
        refuse_without_top_module(root.get(), *body);
        // The header goes through the "document" form, with this root.
        value form = header_form(*settings, notes);
        form.set("root", std::move(root_node));
        generated.set("document", std::move(form));
    } else {
        value content = value::make_array(doc);
        value root_field = value::make_object(*body);
        root_field.set("object", std::move(root_node));
        content.push(std::move(root_field));
        generated.set("content", std::move(content));
    }
    refuse_unused(doc, "the description");
    return generated;
}

} // namespace qv::patch
