/*
 * Registers four module types once per process and implements the container that builds modules
 * and wires from them. Looking a type up by id registers the types first, so a test needs no
 * set-up call. The container's child list is the state its methods share: modules are inserted
 * ahead of the first wire, wires are appended, and the destructor empties the list from the back.
 * The remaining helpers only read, counting recorded notifications or picking a module's plugs by
 * pin index.
 */
#include "tests/document/plugs_fixture.h"

#include "engine/ModuleRegistry.h"
#include "engine/Module_Info.h"
#include "engine/module_binding.h"

#include <algorithm>
#include <mutex>

namespace plug_test {

namespace {

const PinDescription test_pins[] = {
    {u"Audio In", DR_IN, DT_AUDIO, u"0", u"", 0},
    {u"Float In", DR_IN, DT_FLOAT, u"1.5", u"", 0},
    {u"Audio Out", DR_OUT, DT_AUDIO, u"0", u"", 0},
    {u"Enum Out", DR_OUT, DT_ENUM, u"0", u"", 0},
    {u"Enum2 In", DR_IN, DT_ENUM, u"0", u"A,B", 0},
    {u"Enum3 In", DR_IN, DT_ENUM, u"0", u"A,B,C", 0},
    {u"Enum3 Loose", DR_IN, DT_ENUM, u"0", u"A,B,C", IO_ACCEPT_OTHER_ENUM},
    {u"MIDI In", DR_IN, DT_MIDI, u"", u"", 0},
    {u"Value Out", DR_OUT, DT_FLOAT, u"0", u"", IO_OUTPUT_VALUE},
    {u"Spare", DR_IN, DT_AUDIO, u"0", u"", IO_RENAME | IO_AUTODUPLICATE},
    {u"Feature In", DR_IN, DT_FLOAT, u"2", u"", IO_UI_FEATURE},
    {u"Feature Out", DR_OUT, DT_FLOAT, u"0", u"", IO_UI_FEATURE},
    {u"Float Out", DR_OUT, DT_FLOAT, u"0", u"", 0},
    {u"Auto", DR_IN, DT_ENUM, u"0", u"{AUTO}", 0},
    {u"Text In", DR_IN, DT_TEXT, u"a.wav", u"*.wav", IO_FILENAME},
    {u"MIDI Out", DR_OUT, DT_MIDI, u"", u"", 0},
    {u"Patch In", DR_IN, DT_FLOAT, u"0.5", u"", IO_UI_FEATURE | IO_PATCH_STORE},
};
// This compares the count only. Two swapped rows would still compile, and pin(m, FLOAT_IN) would
// then find another pin.
static_assert(sizeof(test_pins) / sizeof(test_pins[0]) == PIN_COUNT);

// The box and its I/O module share this one row, so their pass-through plugs are found under pin
// index 0.
const PinDescription pass_through_pin[] = {
    {u"Spare", DR_CONTAINER_IO, DT_AUDIO, u"", u"", 0},
};

const PinDescription gui_pins[] = {
    {u"Gui 0", DR_IN, DT_FLOAT, u"g0", u"", 0},
    {u"Gui 1", DR_OUT, DT_FLOAT, u"g1", u"", 0},
};
const PinDescription gui_type_dsp_pins[] = {
    {u"Dsp 0", DR_IN, DT_AUDIO, u"d0", u"", 0},
    {u"Dsp 1", DR_IN, DT_FLOAT, u"d1", u"", 0},
    {u"Dsp 2", DR_OUT, DT_AUDIO, u"d2", u"", 0},
};

struct gui_type : Module_Info2 {
    gui_type() : Module_Info2("Plug Test Gui", "", 0, 0, nullptr, nullptr, MT_STRUCTURE_VIEW, "", -1) {
        // Both counts are written by hand and must follow the arrays, or an added row is left out
        // of the type.
        AppendGuiPins(gui_pins, 2);
        append_pins(gui_type_dsp_pins, 3);
    }
};

} // namespace

void register_test_types() {
    static std::once_flag once;
    std::call_once(once, [] {
        ModuleRegistry& r = ModuleRegistry::Instance();
        r.RegisterDescription(
            {0, "Plug Test", 0, 0, nullptr, nullptr, MT_STRUCTURE_VIEW, test_pins, PIN_COUNT});
        r.RegisterDescription(
            {0, "Plug Test Box", 0, 0, nullptr, nullptr, MT_STRUCTURE_VIEW, pass_through_pin, 1});
        r.RegisterDescription({0, "Plug Test IO", 0, 0, nullptr, nullptr, MT_IO_MODULE | MT_STRUCTURE_VIEW,
                               pass_through_pin, 1});
        r.RegisterModule(new gui_type);
        // Only these three ids get a DSP factory here; "Plug Test Gui" is registered without one.
        for (const char* id : {"Plug Test", "Plug Test Box", "Plug Test IO"})
            r.BindDspFactory(id, &make_dsp_object<test_dsp>);
        register_document_classes();
    });
}

Module_Info* type(const char* id) {
    register_test_types();
    return ModuleRegistry::Instance().LookupModule(id);
}

test_container::test_container(Module_Info* t, test_doc* doc) : CUG(t), doc_(doc) {}

test_container::~test_container() {
    // Last first, as the container does. Deleting a module deletes its
    // wires, which leave the list themselves.
    while (!children.empty()) {
        // The child is off the list before it is deleted. The deletion may shorten the list
        // further, which is why the loop tests empty() again instead of iterating.
        CDocOb* last = children.back();
        children.pop_back();
        delete last;
    }
}

CUG* test_container::adopt(CUG* module) {
    // Modules go before the wires.
    auto first_wire = std::find_if(children.begin(), children.end(),
                                   [](CDocOb* c) { return dynamic_cast<CLine2*>(c) != nullptr; });
    // Without a wire in the list, first_wire is end() and the module is simply appended.
    children.insert(first_wire, module);
    module->SetParent(this);
    return module;
}

CUG* test_container::add(const char* type_id) {
    CUG* m = new CUG(type(type_id));
    adopt(m);
    m->Setup(false);
    return m;
}

int test_container::wire_count() const {
    return static_cast<int>(std::count_if(children.begin(), children.end(),
                                          [](CDocOb* c) { return dynamic_cast<CLine2*>(c) != nullptr; }));
}

// Listeners are told while the child is still listed. The child is not deleted here, and one that
// is no longer in the list erases nothing.
void test_container::RemoveChild(CDocOb* child) {
    child->NotifyUntilDetached(NOTIFY_LEAVING);
    children.erase(std::remove(children.begin(), children.end(), child), children.end());
}

CLine2* test_container::CreateWire(CPlug2* from, CPlug2* to) {
    auto* w = new CLine2(from, to);
    children.push_back(w);
    w->SetParent(this);
    // The notification comes last, when the wire is listed and has its parent.
    Notify(NOTIFY_CHILD_ADDED, reinterpret_cast<intptr_t>(w));
    return w;
}

CUG* test_container::GetIoModule() {
    for (CDocOb* c : children)
        if (auto* m = dynamic_cast<CUG*>(c); m && (m->GetTypeFlags() & MT_IO_MODULE)) return m;
    // Counts only modules made here; a second call finds the first one and leaves the counter
    // alone.
    ++io_modules_made;
    return add("Plug Test IO");
}

int listener::count(int code) const {
    return static_cast<int>(std::count(codes.begin(), codes.end(), code));
}

// The result is a copy of the pointers at this moment. Wiring a spare or deleting a wire can
// change the plugs, so ask again afterwards.
std::vector<CPlug2*> plugs_of_pin(CUG* m, int pin) {
    std::vector<CPlug2*> r;
    for (CPlug2* p : m->GetPlugs())
        if (p->GetPinIndex() == pin) r.push_back(p);
    return r;
}

} // namespace plug_test
