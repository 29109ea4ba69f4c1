#pragma once
// The module type of one module of an external module library ("qvm",
// "qvp"). Made by the registry when a library registers its modules: it
// reads the module's properties from the library (unique id, texts, flags,
// pins) and frees it again; it loads the library anew whenever it must make
// an engine or GUI instance, and keeps it from then on. Libraries open only
// through the confined road (qv::native_library::open_in_folder, inside the
// registry's library folder). UI thread, except where noted.

#include "engine/Module_Info.h"
#include "hosting/external_engine_object.h"
#include "hosting/qv_module_abi.h"

class Module_Info_Plugin : public Module_Info {
public:
    // Makes the engine object of a module (newer: a makeModule library).
    // Bound by the engine objects' library; none until then, and the type
    // then makes no engine objects.
    using engine_factory = external_engine_object* (*)(Module_Info_Plugin& type, bool newer);
    // Answers the factory it replaces.
    static engine_factory SetEngineFactory(engine_factory make);
    // The document objects of older and of makeModule libraries; none keeps
    // the plain module's.
    static void SetDocumentFactories(doc_factory older, doc_factory newer);
    // From this call on, types going away leave their libraries loaded.
    // Called as the process registry ends: a host thread that ran our editor
    // keeps this library loaded past the host's close, so the registry may
    // end inside the process's exit, where closing a module library would
    // unload this library under the destructor that runs.
    static void LeaveLibrariesLoaded();
    // The registry's external_module_factory.
    static Module_Info* Make(const CString& full_path, const CString& base_name, const CString& sub_folder,
                             int32_t flags, int32_t old_numeric_id, int module_index);

    // Module-type flags a library may ask for; MT_LISTS_OWN_PINS stays as it was.
    static constexpr int32_t library_type_flags =
        MT_HIDDEN | MT_NOTE_SOURCE | MT_VOICE_ALLOCATOR | MT_PANEL_VIEW | MT_STRUCTURE_VIEW;
    // Longest text taken from a record, in bytes.
    static constexpr int max_text_bytes = 1000;

    Module_Info_Plugin(const CString& full_path, const CString& base_name, const CString& sub_folder,
                       int32_t flags, int32_t old_numeric_id, int module_index);
    ~Module_Info_Plugin() override;

    CString GetUniqueId() const override { return Module_Info::GetUniqueId(); }
    // A new engine module, or none (CreateInstance).
    ug_base* CreateDspObject() override;
    // GUI instances are made for the document object (CreateGuiInstance).
    CVisualOb* CreateGuiObject() override { return nullptr; }
    CString GetLibraryPath() const override { return path_; }

    // Loads the library when it is not; shows "Can't load QV Plugin(%s). (%s)." when that fails.
    bool LoadLibrary();
    void FreeLibrary();
    bool IsLoaded() const { return library_ != nullptr; }
    // Reads the module's properties from the library (loaded when needed).
    // A pin of an unknown direction or data type refuses the type, with a
    // message naming the module, the pin and the code.
    void ReadProperties();
    // The last reading refused the type: it has no pins and makes no
    // instances, and the registry does not take it.
    bool IsRefused() const { return refused_; }
    // The "Reload DLL" command: frees the library and reads the properties again.
    void Reload();
    // A new engine object with its instance and the module's engine flags, or none.
    external_engine_object* CreateInstance();
    // The engine object with a new instance from the loaded library, or none;
    // without either export, "Can't load QV Plugin. (doesn't export
    // 'main()' function). (%s).".
    external_engine_object* CreateDspInstance();
    // A GUI instance (makeModule mode 2) whose host is the document object;
    // none without makeModule (with "Can't load QV Plugin. (doesn't export
    // 'makeModule()' function). (%s).") or for a record without 'QVPM'.
    qvm_gui_instance* CreateGuiInstance(external_module_host* document);

    const CString& GetDisplayName() const { return display_name_; }
    const CString& GetSecondText() const { return second_text_; }
    int GetModuleIndex() const { return module_index_; }
    int32_t GetEngineFlags() const { return engine_flags_; }
    int32_t GetKeptValue() const { return kept_value_; }
    bool HasMakeModule() const { return has_make_module_; }

    // The callbacks given to libraries (any thread): each finds its host
    // object in the record it is called with; inside main, the engine
    // object being built on this thread.
    static intptr_t ug_plugin_host_callback(void* record, int32_t opcode, intptr_t index, intptr_t value,
                                            void* ptr, float opt);
    static intptr_t ug_plugin2_host_callback(void* record, int32_t opcode, intptr_t index, intptr_t value,
                                             void* ptr, float opt);
    static intptr_t cplugin2_host_callback(void* record, int32_t opcode, intptr_t index, intptr_t value,
                                           void* ptr, float opt);

private:
    struct read_texts;
    void apply_properties(const read_texts& texts);
    void read_older_texts(const external_engine_object& module);
    void* export_named(const char* name) const;
    external_engine_object* make_engine_object(bool newer);
    external_engine_object* make_newer_instance();
    external_engine_object* make_older_instance();

    CString path_;
    int module_index_ = 0;
    void* library_ = nullptr;
    CString display_name_;
    CString second_text_;
    int32_t engine_flags_ = 0;
    int32_t kept_value_ = 0;
    bool has_make_module_ = false;
    bool refused_ = false;
};
