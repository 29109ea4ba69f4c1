#pragma once
// The process-wide table of module types, keyed by unique id, with the
// table of file kinds and the module folder. Filled on the loading/UI thread
// (built-in types at first use, external libraries when a patch writes them
// out); the engine build reads it afterwards. Nothing is removed while the
// process lives.
//
// Binding classes to types: the tables here name every built-in type but
// know none of its classes. Each module folder provides one function
//     void bind_<folder>_modules(ModuleRegistry& r);
// which calls BindDspFactory / BindDocFactory (engine/module_binding.h has
// templates for both) for the types it builds. The top-level library
// installs one binder that calls every folder's function
// (ModuleRegistry::InstallBinder); Instance() runs it once, right after the
// built-in types are registered. No static initialisers are involved.

#include "engine/Module_Info.h"
#include "framework/CString.h"

#include <map>
#include <string>
#include <vector>

class ModuleRegistry {
public:
    struct file_kind {
        CString extension;
        CString description;
        CString default_folder;
    };
    static constexpr int file_kind_count = 12;
    // Modules one library may declare (each of its modules lists at most
    // ug_plugin::max_pins pins); a library declaring more is refused before
    // a type is made for any.
    static constexpr int max_library_modules = 1000;

    using binder = void (*)(ModuleRegistry& registry);

    // An empty registry holding the legacy built-in table only (tests build
    // their own; the process uses Instance()).
    ModuleRegistry();
    ModuleRegistry(const ModuleRegistry&) = delete;
    ModuleRegistry& operator=(const ModuleRegistry&) = delete;
    ~ModuleRegistry();

    // The registry of the process: legacy table, built-in catalogue, then
    // the installed binder.
    static ModuleRegistry& Instance();
    // Sets the function that binds classes to types and answers the one it
    // replaces. Runs at once when the process registry exists already, else
    // on its first use; installing the same function again does nothing.
    static binder InstallBinder(binder b);

    // Takes ownership. An empty id is dropped silently (false); a duplicate
    // shows "RegisterModule Error. Module found twice. %s", keeps the first
    // and answers false.
    bool RegisterModule(Module_Info* type);
    bool RegisterDescription(const ModuleDescription& record);
    bool RegisterGuiDescription(const GuiModuleDescription& record);

    // By unique id; "BI" + number is translated through the old numeric ids.
    Module_Info* LookupModule(const CString& id) const;
    // The first id, in id order, whose type has that old numeric id; "" when
    // none or negative.
    CString IdFromLegacyIndex(int old_numeric_id) const;
    // None for an unknown id or a type whose document class is not bound.
    CDocOb* CreateDocObject(const CString& id) const;

    // Late binding of a type's classes; false when the id is unknown or a
    // factory is already bound (the first one stays).
    bool BindDspFactory(const CString& id, dsp_factory make, dsp_pin_lister list_pins = nullptr);
    bool BindDocFactory(const CString& id, doc_factory make);

    const file_kind& FindFileType(const CString& extension) const;
    const file_kind& GetFileKind(int index) const { return file_kinds_[index]; }
    CString GetDefaultFolder() const;
    // The folder external module libraries must lie in: the module folder
    // unless set (tests set their own).
    CString GetLibraryFolder() const {
        return library_folder_.IsEmpty() ? GetDefaultFolder() : library_folder_;
    }
    void SetLibraryFolder(const CString& folder) { library_folder_ = folder; }
    void InitFileTypes(const CString& library_folder);

    // A file of a module folder: documents and plug-in libraries join the
    // file list, external module libraries register their modules (opened
    // through qv::native_library::open_in_folder, which refuses anything but
    // a whole x86-64 shared object inside the library folder that nobody
    // but its owner may change); one that declares more than
    // max_library_modules modules registers none, with one message.
    void LoadModuleFile(const CString& sub_folder, const CString& file_name, const CString& full_path);
    // Whether the file name is that of an external module library ("qvm",
    // "qvp", in any case).
    static bool IsModuleLibraryName(const CString& file_name);
    void ScanModuleFolder(const CString& folder, const CString& extensions, const CString& sub_folder);
    void RemoveFilesByExtension(const CString& extension);
    const std::vector<CString>& GetFileList() const { return files_; }

    // Makes the record of one module of an external module library; bound by
    // the hosting library (none until then: such libraries register nothing).
    using external_module_factory = Module_Info* (*)(const CString& full_path, const CString& base_name,
                                                     const CString& sub_folder, int32_t flags,
                                                     int32_t old_numeric_id, int module_index);
    static void SetExternalModuleFactory(external_module_factory make);

    int Count() const { return static_cast<int>(types_.size()); }
    const std::map<std::string, Module_Info*>& Types() const { return types_; }

private:
    void register_legacy_table();
    bool insert_external(Module_Info* type);

    std::vector<CString> files_;
    CString library_folder_;
    file_kind file_kinds_[file_kind_count];
    std::map<std::string, Module_Info*> types_;
};

// Registers the built-in module catalogue (engine/module_catalogue.cpp).
void register_builtin_modules(ModuleRegistry& registry);
