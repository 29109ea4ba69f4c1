/*
 * Describes one module of an external library as a module type and makes its engine and GUI
 * instances. The constructor runs ReadProperties, which asks the library's getModuleProperties
 * first and then questions a temporary engine object for what is still lacking. Engine objects
 * come from the bound factory, and CreateDspInstance joins each to an instance from makeModule or
 * main through attach. The library handle is shared state: exports are found only while it is
 * open, so methods reachable after the constructor's FreeLibrary call LoadLibrary first.
 */
#include "hosting/Module_Info_Plugin.h"

#include "engine/ModuleRegistry.h"
#include "engine/ug_base.h"
#include "framework/message_box.h"
#include "framework/native_library.h"
#include "framework/os.h"

#include <atomic>
#include <cstring>
#include <memory>

namespace {
// Plain pointers without a lock, to be set and read on one thread. While no engine factory is
// bound, ReadProperties gets no further than what getModuleProperties gives, and the type has no
// pins.
Module_Info_Plugin::engine_factory mip_engine_factory = nullptr;
doc_factory mip_older_doc_factory = nullptr;
doc_factory mip_newer_doc_factory = nullptr;
std::atomic<bool> mip_libraries_left{false};

// A record's text, copied while the library is loaded: a null is empty and
// a text without its end within the bound is cut there.
CString mip_record_text(const char* text) {
    if (!text) return CString();
    const size_t n = ::strnlen(text, Module_Info_Plugin::max_text_bytes);
    return CString(text, static_cast<int>(n));
}

// A text an older module writes into a 100-byte buffer (opcodes 4 and 5).
CString mip_buffer_text(const external_engine_object& module, int32_t opcode) {
    // Zeroed so that a module that writes nothing gives an empty text. The last byte is forced to
    // zero below, so a text filling all 100 bytes comes out as 99.
    char buffer[100] = {};
    module.dispatch(opcode, 0, 0, buffer);
    buffer[sizeof buffer - 1] = 0;
    return CString(buffer);
}

void mip_show(const CString& text) {
    qv::message_box(text, "Corvalune", qv::MB_OK);
}
} // namespace

// Owns its texts, so they outlive both the record and the library. The flags keep the record's
// width until apply_properties narrows them to 32 bits.
struct Module_Info_Plugin::read_texts {
    CString name, id, text;
    intptr_t dsp_flags = 0;
    intptr_t type_flags = 0;

    explicit read_texts(const qvm_properties& r)
        : name(mip_record_text(r.name)), id(mip_record_text(r.id)), text(mip_record_text(r.text)),
          dsp_flags(r.dsp_flags), type_flags(r.type_flags) {}
};

Module_Info_Plugin::engine_factory Module_Info_Plugin::SetEngineFactory(engine_factory make) {
    const engine_factory was = mip_engine_factory;
    mip_engine_factory = make;
    return was;
}

// Only the constructor reads these two, so a later change does not reach types that exist already.
void Module_Info_Plugin::SetDocumentFactories(doc_factory older, doc_factory newer) {
    mip_older_doc_factory = older;
    mip_newer_doc_factory = newer;
}

void Module_Info_Plugin::LeaveLibrariesLoaded() {
    mip_libraries_left = true;
}

// A refused type has already shown its message in ReadProperties, so it is deleted silently. A
// library that merely fails to load does not count as refused: its type is returned, with the
// names and flags given here and no pins.
Module_Info* Module_Info_Plugin::Make(const CString& full_path, const CString& base_name,
                                      const CString& sub_folder, int32_t flags, int32_t old_numeric_id,
                                      int module_index) {
    auto* type = new Module_Info_Plugin(full_path, base_name, sub_folder, flags, old_numeric_id, module_index);
    if (!type->IsRefused()) return type;
    delete type;
    return nullptr;
}

Module_Info_Plugin::Module_Info_Plugin(const CString& full_path, const CString& base_name,
                                       const CString& sub_folder, int32_t flags, int32_t old_numeric_id,
                                       int module_index)
    : Module_Info(base_name, sub_folder, 0, 0, nullptr, nullptr, flags, "", old_numeric_id), path_(full_path),
      module_index_(module_index) {
    ReadProperties();
    // Must come between ReadProperties, which leaves the library loaded, and FreeLibrary:
    // export_named answers null for a closed library, and every type would then seem to be an
    // older one.
    has_make_module_ = export_named("makeModule") != nullptr;
    if (doc_factory make = has_make_module_ ? mip_newer_doc_factory : mip_older_doc_factory) BindDoc(make);
    FreeLibrary();
}

Module_Info_Plugin::~Module_Info_Plugin() {
    if (!mip_libraries_left) FreeLibrary();
}

// Repeated calls keep the one handle and count nothing, so a single FreeLibrary closes it however
// often this was called.
bool Module_Info_Plugin::LoadLibrary() {
    if (library_) return true;
    CString why;
    library_ = qv::native_library::open_in_folder(
        qv::native_path(path_), qv::native_path(ModuleRegistry::Instance().GetLibraryFolder()), &why);
    if (!library_)
        mip_show(CString::Formatted("Can't load QV Plugin(%s). (%s).", why.c_str(), qv::native_path(path_).c_str()));
    return library_ != nullptr;
}

// Engine objects hold dispatcher and process pointers into the library, so none may be called once
// this has closed it. The null handle makes the next LoadLibrary open the file anew.
void Module_Info_Plugin::FreeLibrary() {
    if (library_) qv::native_library::close(library_);
    library_ = nullptr;
}

void* Module_Info_Plugin::export_named(const char* name) const {
    return library_ ? qv::native_library::symbol(library_, name) : nullptr;
}

void Module_Info_Plugin::ReadProperties() {
    // Cleared first, so that a Reload can accept a type that an earlier reading refused.
    refused_ = false;
    if (!LoadLibrary()) return;
    qvm_properties record{};
    auto get_properties = reinterpret_cast<qvm_get_module_properties>(export_named("getModuleProperties"));
    if (get_properties) {
        get_properties(module_index_, &record);
        kept_value_ = static_cast<int32_t>(record.kept_value);
    }
    read_texts texts(record);
    if (!texts.name.IsEmpty()) display_name_ = texts.name;

    // The old pins go before an instance is tried, so the early returns below leave none behind.
    set_pins({});
    // This temporary object is destroyed as the method returns, while the library is still loaded;
    // its clean-up may need the library's code.
    std::unique_ptr<external_engine_object> module(CreateDspInstance());
    if (texts.id.IsEmpty() && module && module->instance().dispatcher) {
        // A fresh record, so nothing from the getModuleProperties call mixes with the answer to
        // opcode 9.
        record = qvm_properties{};
        module->dispatch(9, 0, 0, &record);
        texts = read_texts(record);
    }
    // An id the library gave needs no engine object to be the key.
    if (!texts.id.IsEmpty()) apply_properties(texts);
    if (!module) return;
    if (texts.id.IsEmpty()) read_older_texts(*module);
    // Zero counts as not given, and only then is the module asked with opcode 11.
    if (kept_value_ == 0) kept_value_ = static_cast<int32_t>(module->dispatch(11));
    InterfaceObjectArray pins;
    module->list_pins(pins);
    const CString refusal = module->pin_refusal();
    if (!refusal.IsEmpty()) {
        // The pins just listed are dropped with the local array. The unique id was settled above,
        // so the message can name the module.
        refused_ = true;
        mip_show(CString::Formatted("Can't load QV Plugin module '%s': %s. (%s).", GetUniqueId().c_str(),
                                    refusal.c_str(), qv::native_path(path_).c_str()));
        return;
    }
    set_pins(std::move(pins));
}

void Module_Info_Plugin::apply_properties(const read_texts& texts) {
    display_name_ = texts.name;
    set_unique_id(texts.id);
    second_text_ = texts.text;
    engine_flags_ |= static_cast<int32_t>(texts.dsp_flags);
    // A library cannot make its type a container, an I/O module or a
    // GUI-factory type.
    const int32_t asked = static_cast<int32_t>(texts.type_flags) & library_type_flags;
    // Only the present MT_LISTS_OWN_PINS bit is carried over beside the asked ones. With no
    // permitted bit asked, the flags stay entirely as they are.
    if (asked) set_flags(asked | (GetFlags() & MT_LISTS_OWN_PINS));
}

void Module_Info_Plugin::read_older_texts(const external_engine_object& module) {
    if (!module.instance().dispatcher) return;
    display_name_ = mip_buffer_text(module, 5);
    const CString id = mip_buffer_text(module, 4);
    // An empty answer keeps the present unique id, while the display name and second text are
    // overwritten even by empty texts.
    if (!id.IsEmpty()) set_unique_id(id);
    second_text_ = id;
}

// Unlike the constructor, this leaves the library loaded. If it cannot be opened again,
// ReadProperties returns early and the earlier texts and pins remain.
void Module_Info_Plugin::Reload() {
    FreeLibrary();
    ReadProperties();
}

ug_base* Module_Info_Plugin::CreateDspObject() {
    external_engine_object* module = CreateInstance();
    return module ? module->engine_module() : nullptr;
}

// The engine flags are set here and not in CreateDspInstance, because ReadProperties calls that
// one while the flags are still being read.
external_engine_object* Module_Info_Plugin::CreateInstance() {
    if (refused_ || !LoadLibrary()) return nullptr;
    external_engine_object* module = CreateDspInstance();
    if (module)
        if (ug_base* engine = module->engine_module()) engine->flags = static_cast<uint32_t>(engine_flags_);
    return module;
}

// The library must be loaded already: without it both lookups fail and the message blames a
// missing main. A library with both exports is treated as a newer one.
external_engine_object* Module_Info_Plugin::CreateDspInstance() {
    if (export_named("makeModule")) return make_newer_instance();
    if (export_named("main")) return make_older_instance();
    mip_show(CString::Formatted("Can't load QV Plugin. (doesn't export 'main()' function). (%s).",
                                qv::native_path(path_).c_str()));
    return nullptr;
}

external_engine_object* Module_Info_Plugin::make_engine_object(bool newer) {
    return mip_engine_factory ? mip_engine_factory(*this, newer) : nullptr;
}

external_engine_object* Module_Info_Plugin::make_newer_instance() {
    auto make_module = reinterpret_cast<qvm_make_module>(export_named("makeModule"));
    std::unique_ptr<external_engine_object> module(make_engine_object(true));
    if (!module) return nullptr;
    // Converted to the base type first, because the host callback casts the untyped host_object
    // straight back to external_module_host; a derived pointer might hold another address.
    external_module_host* host = module.get();
    auto* record = static_cast<qvm_engine_instance*>(
        make_module(module_index_, QVM_MODE_ENGINE, &ug_plugin2_host_callback, host));
    if (!record) return nullptr;
    external_instance instance;
    instance.record = record;
    instance.context = record->context;
    instance.dispatcher = record->dispatcher;
    instance.process = record->process;
    instance.event = record->event;
    instance.newer = true;
    // Attached only once the record is known to exist; on the earlier returns the unique_ptr
    // deletes an engine object without an instance. After release the caller owns it.
    module->attach(instance);
    return module.release();
}

// The library is loaded on demand, since the constructor left it closed, and stays loaded because
// the instance runs its code.
qvm_gui_instance* Module_Info_Plugin::CreateGuiInstance(external_module_host* document) {
    if (!LoadLibrary()) return nullptr;
    auto make_module = reinterpret_cast<qvm_make_module>(export_named("makeModule"));
    if (!make_module) {
        mip_show(CString::Formatted("Can't load QV Plugin. (doesn't export 'makeModule()' function). (%s).",
                                    qv::native_path(path_).c_str()));
        return nullptr;
    }
    auto* record =
        static_cast<qvm_gui_instance*>(make_module(module_index_, QVM_MODE_GUI, &cplugin2_host_callback, document));
    return record && record->mark == QVM_GUI_MARK ? record : nullptr;
}
