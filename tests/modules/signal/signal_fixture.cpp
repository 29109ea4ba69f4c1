/*
 * Feeds test modules from document doubles and passes single values in and out of them. Building
 * looks up the registered type, fills a double with the engine, type and plugs, has the module set
 * itself up from it, and only then hands the module to the rig. On the value side, a source stores
 * a number and announces it through plug 0, and a probe logs its input field at each announcement.
 */
#include "signal_fixture.h"

#include "engine/ModuleRegistry.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

document_plug_info doc_plug(int pin_index, int32_t direction, int32_t datatype, int32_t flags) {
    document_plug_info p;
    p.pin_index = pin_index;
    p.direction = direction;
    p.datatype = datatype;
    p.flags = flags;
    return p;
}

void signal_rig::build_module(ug_base* m, const char* type_id, std::vector<document_plug_info> plugs) {
    Module_Info* type = ModuleRegistry::Instance().LookupModule(type_id);
    if (!type) throw std::logic_error("signal_rig: unknown module type");
    // A deque keeps earlier doubles at their addresses as it grows, which document_of relies on
    // when it compares pointers.
    test_document& doc = documents.emplace_back();
    doc.engine = &engine;
    doc.type = type;
    doc.plugs = std::move(plugs);
    m->setup_from_document(&doc);
    adopt(m);
}

test_document& signal_rig::document_of(ug_base& m) {
    for (test_document& d : documents)
        if (m.get_document_module() == &d) return d;
    throw std::logic_error("signal_rig: module not built from a document");
}

void value_source::list_interface(InterfaceObjectArray& pins) {
    switch (datatype_) {
    case DT_FLOAT:
        pins.emplace_back(&f_, pin_value_type::float32, "Value", DR_OUT, DT_FLOAT, "", "", 0, "", nullptr);
        break;
    case DT_ENUM:
        pins.emplace_back(&e_, pin_value_type::int16, "Value", DR_OUT, DT_ENUM, "", "", 0, "", nullptr);
        break;
    default:
        pins.emplace_back(&b_, pin_value_type::boolean, "Value", DR_OUT, DT_BOOL, "", "", 0, "", nullptr);
        break;
    }
}

void value_source::set(uint32_t time, double v) {
    f_ = static_cast<float>(v);
    // Fractions are cut toward zero and large values clamped, so 40000 gives 32767. NaN and
    // infinities become 0, because converting them to an integer is undefined.
    e_ = std::isfinite(v) ? static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0)) : int16_t{0};
    b_ = v != 0;
    get_plug(0)->TransmitState(time, ST_STATIC);
}

void value_probe::list_interface(InterfaceObjectArray& pins) {
    if (datatype_ == DT_ENUM)
        pins.emplace_back(&e_, pin_value_type::int16, "Value", DR_IN, DT_ENUM, "", "", 0, "", nullptr);
    else
        pins.emplace_back(&f_, pin_value_type::float32, "Value", DR_IN, DT_FLOAT, "", "", 0, "", nullptr);
}

void value_probe::on_plug_state_change(uint32_t time, connector*, state_type) {
    seen.push_back({time, datatype_ == DT_ENUM ? static_cast<double>(e_) : static_cast<double>(f_)});
}
