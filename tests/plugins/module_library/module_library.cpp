// Module libraries for the registry and type-entry tests, one source built
// several times; each build defines one of:
//   QVM_TWO_MODULES  two modules through getModuleProperties and makeModule:
//                    the first with every text, the second filling its id
//                    only when its engine instance is asked (opcode 9)
//   QVM_OLDER        one module of the older form: main only, texts from
//                    opcodes 5 and 4
//   QVM_BARE         getModuleProperties only: neither makeModule nor main
//   QVM_TAKEN_ID     the first module of QVM_TWO_MODULES's id again, and a
//                    GUI record without the 'QVPM' mark
//   QVM_MILLION      claims 1,000,000 modules through getModuleProperties
//                    and counts how often it is asked (qvm_test_asked)
#include "hosting/qv_module_abi.h"

#include <cstring>
#include <string>

#define QVM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
constexpr int32_t module_pins = 2;

struct engine_record {
    qvm_engine_instance head;
    qvm_dispatcher host;
};
struct older_record {
    qvm_main_instance head;
    qvm_dispatcher host;
};

const char* const pin_names[module_pins] = {"Signal In", "Signal Out"};

intptr_t list_pin(intptr_t index, void* ptr) {
    if (index < 0 || index >= module_pins) return 0;
    auto* pin = static_cast<qvm_pin*>(ptr);
    pin->direction = index == 0 ? 0 : 1;
    pin->datatype = 5;
    pin->name = pin_names[index];
    pin->default_text = "0";
    pin->range_text = nullptr;
    return 1;
}

intptr_t engine_dispatcher(void* instance, int32_t opcode, intptr_t index, intptr_t, void* ptr, float) {
    auto* r = static_cast<engine_record*>(instance);
    switch (opcode) {
    case 6: return list_pin(index, ptr);
    case 9: {
        // The second module names itself only here.
        auto* p = static_cast<qvm_properties*>(ptr);
        p->name = "Second From Its Instance";
        p->id = "two.second";
        p->text = nullptr;
        p->dsp_flags = 0x4;
        p->type_flags = 0x1 | 0x2 | 0x4 | 0x80 | 0x2000; // only the panel face may stay
        return 1;
    }
    case 11: return 42;
    case 20: return r->host(instance, 14, 0, 0, nullptr, 0); // asks the host through the record
    default: return 0;
    }
}

engine_record engines[2];

#ifdef QVM_TWO_MODULES
constexpr intptr_t gui_mark = QVM_GUI_MARK;
#else
constexpr intptr_t gui_mark = 0;
#endif
qvm_gui_instance gui_records[2];

[[maybe_unused]] void* make(int32_t index, int32_t mode, qvm_dispatcher host, void* host_object) {
    if (index < 0 || index > 1) return nullptr;
    if (mode == QVM_MODE_GUI) {
        gui_records[index] = qvm_gui_instance{gui_mark, 0, &engine_dispatcher, host_object};
        return &gui_records[index];
    }
    if (mode != QVM_MODE_ENGINE) return nullptr;
    engine_record& r = engines[index];
    r = engine_record{};
    r.head.host_object = host_object;
    r.head.context = &r;
    r.head.dispatcher = &engine_dispatcher;
    r.host = host;
    return &r;
}

[[maybe_unused]] bool zeroed(const qvm_properties* p) {
    static const qvm_properties zero{};
    return std::memcmp(p, &zero, sizeof zero) == 0;
}
} // namespace

#if defined(QVM_TWO_MODULES) || defined(QVM_TAKEN_ID) || defined(QVM_BARE)
QVM_EXPORT int32_t getModuleProperties(int32_t index, qvm_properties* p) {
    if (!zeroed(p)) return 0;
#if defined(QVM_TWO_MODULES)
    static const std::string long_text(1500, 'x');
    if (index == 0) {
        p->name = "First Module";
        p->id = "two.first";
        p->text = long_text.c_str();
        p->dsp_flags = 0x20;
        p->type_flags = 0x100 | 0x8;
        p->kept_value = 0; // asked of the instance: 42
        return 1;
    }
    if (index == 1) {
        p->name = nullptr; // read as empty
        p->kept_value = 7;
        return 1;
    }
    return 0;
#elif defined(QVM_TAKEN_ID)
    if (index == 0) p->id = "two.first";
    if (index == 1) p->id = "taken.second";
    p->name = "Taken";
    return index < 2 ? 1 : 0;
#else
    if (index != 0) return 0;
    p->id = "bare.module";
    return 1;
#endif
}
#endif

#ifdef QVM_MILLION
namespace {
int32_t asked = 0;
}
QVM_EXPORT int32_t getModuleProperties(int32_t index, qvm_properties* p) {
    ++asked;
    p->name = "One Of Many";
    p->id = "million.module";
    return index >= 0 && index < 1000000 ? 1 : 0;
}
QVM_EXPORT int32_t qvm_test_asked() {
    return asked;
}
QVM_EXPORT void* makeModule(int32_t index, int32_t mode, qvm_dispatcher host, void* host_object) {
    return make(index & 1, mode, host, host_object);
}
#endif

#if defined(QVM_TWO_MODULES) || defined(QVM_TAKEN_ID)
QVM_EXPORT void* makeModule(int32_t index, int32_t mode, qvm_dispatcher host, void* host_object) {
    return make(index, mode, host, host_object);
}
#endif

#ifdef QVM_OLDER
namespace {
older_record older;

void fill_texts(char* buffer, const char* text) {
    std::strncpy(buffer, text, 99);
}

intptr_t older_dispatcher(void* instance, int32_t opcode, intptr_t index, intptr_t, void* ptr, float) {
    auto* r = static_cast<older_record*>(instance);
    switch (opcode) {
    case 4: fill_texts(static_cast<char*>(ptr), "older.module"); return 1;
    case 5: fill_texts(static_cast<char*>(ptr), "Older Module"); return 1;
    case 6: return list_pin(index, ptr);
    case 11: return 5;
    case 20: return r->host(instance, 14, 0, 0, nullptr, 0);
    default: return 0;
    }
}
} // namespace

// A C++ function may not be called main: its symbol is named instead, with
// the prefix C names take on the target (an underscore on 32-bit Windows).
#define QVM_STRING_OF(x) #x
#define QVM_PREFIXED(prefix, name) QVM_STRING_OF(prefix) name
#define QVM_MAIN_SYMBOL QVM_PREFIXED(__USER_LABEL_PREFIX__, "main")
QVM_EXPORT qvm_main_instance* older_main(qvm_dispatcher host) __asm__(QVM_MAIN_SYMBOL);
QVM_EXPORT qvm_main_instance* older_main(qvm_dispatcher host) {
    older = older_record{};
    older.head.dispatcher = &older_dispatcher;
    older.host = host;
    // A call before the record holds the host object: its answer is kept.
    older.head.library_0 = host(&older, 14, 0, 0, nullptr, 0);
    return &older.head;
}
#endif
