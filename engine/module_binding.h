#pragma once
// Helpers for a module folder's bind function. Include this from the
// folder's bindings file, after the class headers:
//
//     void bind_signal_modules(ModuleRegistry& r)
//     {
//         bind_dsp_class<ug_oscillator2>(r, "Oscillator");
//         bind_doc_class<Ctl_WaveShape>(r, "WaveShaper");
//     }
//
// bind_dsp_class needs T complete, default-constructible, derived from
// ug_base, with a public list_interface(InterfaceObjectArray&).

#include "engine/ModuleRegistry.h"

#include <memory>
#include <new>

// The DSP factory of class T: a new object, none when allocation fails.
template <class T> ug_base* make_dsp_object() {
    return new (std::nothrow) T();
}

// Pins of class T, listed by a temporary object (the registry drops the
// addresses it lists).
template <class T> void list_dsp_pins(InterfaceObjectArray& pins) {
    std::unique_ptr<T> temporary(new T());
    temporary->list_interface(pins);
}

// Binds T as the DSP class of a type; types that list their own pins take
// their pin list from T. Static-record types keep their records' pins.
template <class T> bool bind_dsp_class(ModuleRegistry& registry, const char* id) {
    return registry.BindDspFactory(id, &make_dsp_object<T>, &list_dsp_pins<T>);
}

// The document factory of class D, constructed from its module type.
template <class D> CDocOb* make_doc_object(Module_Info* type) {
    return new (std::nothrow) D(type);
}

template <class D> bool bind_doc_class(ModuleRegistry& registry, const char* id) {
    return registry.BindDocFactory(id, &make_doc_object<D>);
}
