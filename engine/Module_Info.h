#pragma once
// One registered module type: its unique id, display texts, flags, pin list
// and the two factories (document object and DSP object). Built and bound on
// the loading/UI thread; read by the engine build afterwards.
//
// Factories are bound late: a type whose classes are not built (or not
// linked) still carries its id, flags, old number and pins, and answers
// none when asked for an object. See ModuleRegistry::BindDspFactory.

#include "engine/InterfaceObject.h"
#include "framework/CString.h"

#include <cstdint>

class ug_base;
class CDocOb;
class CVisualOb;
class Module_Info;
class Module_Info2;

using doc_factory = CDocOb* (*)(Module_Info* type);
using dsp_factory = ug_base* (*)();
using gui_factory = CVisualOb* (*)(Module_Info2* type);
// Lists the pins of a temporary DSP object of one class (ug_base::list_interface).
using dsp_pin_lister = void (*)(InterfaceObjectArray& pins);

// Module-type flags.
enum : int32_t {
    MT_CONTAINER_TITLE = 0x1,  // "Container": title label format 0x85
    MT_CONTAINER_IO = 0x2,     // "Container" and "IO Mod"; nothing acts on it
    MT_IO_MODULE = 0x4,        // a container's I/O module
    MT_HIDDEN = 0x8,           // automatic, hidden and legacy types; nothing acts on it
    MT_NOTE_SOURCE = 0x20,     // allocates voices
    MT_VOICE_ALLOCATOR = 0x40, // its container becomes a DSP container of its own
    MT_PANEL_VIEW = 0x80,      // has a face on the panel view
    MT_STRUCTURE_VIEW = 0x100, // has a face on the structure view
    MT_LISTS_OWN_PINS = 0x1000,
    MT_GUI_FACE = 0x2000, // panel face made by the GUI factory
};

// Static registration record of a type described by pin records.
struct ModuleDescription {
    int32_t leading = 0;
    const char* unique_id;
    int32_t name_string_id;
    int32_t group_string_id;
    doc_factory make_doc;
    dsp_factory make_dsp;
    int32_t flags;
    const PinDescription* pins;
    int32_t pin_count;
};

// Static record of a type's GUI side (ModuleRegistry::RegisterGuiDescription).
struct GuiModuleDescription {
    int32_t leading = 0;
    const char* unique_id;
    int32_t name_string_id;
    int32_t group_string_id;
    gui_factory make_gui;
    int32_t flags;
    const PinDescription* pins;
    int32_t pin_count;
};

class Module_Info {
public:
    // Flags gain MT_LISTS_OWN_PINS. With a DSP factory and a lister, the
    // pins are listed from a temporary object now.
    Module_Info(const CString& unique_id, const CString& group_text, int32_t name_string_id,
                int32_t group_string_id, doc_factory make_doc, dsp_factory make_dsp, int32_t flags,
                const CString& text, int32_t old_numeric_id, dsp_pin_lister list_pins = nullptr);
    explicit Module_Info(const ModuleDescription& record);
    Module_Info(const Module_Info&) = delete;
    Module_Info& operator=(const Module_Info&) = delete;
    virtual ~Module_Info();

    virtual CString GetUniqueId() const { return unique_id_; }
    virtual ug_base* CreateDspObject();
    virtual CVisualOb* CreateGuiObject() { return nullptr; }
    // Path of the external module library the type comes from; "" for built-in types.
    virtual CString GetLibraryPath() const { return {}; }

    CString GetName() const;
    CString GetGroupName() const;
    // The document factory, or the plain module's when none was registered;
    // none while that is not bound either.
    CDocOb* CreateDocObject();

    const InterfaceObjectArray& GetPinList() const { return pins_; }
    int32_t GetFlags() const { return flags_; }
    int32_t GetOldNumericId() const { return old_numeric_id_; }
    int32_t GetNameStringId() const { return name_string_id_; }
    int32_t GetGroupStringId() const { return group_string_id_; }
    const CString& GetGroupText() const { return group_text_; }
    bool HasDspFactory() const { return make_dsp_ != nullptr; }
    bool HasDocFactory() const { return make_doc_ != nullptr; }

    // Late binding; each answers false when a factory is already bound (the
    // first one stays). A lister replaces the pin list of a type that lists
    // its own pins; the copy keeps no addresses of the temporary object.
    bool BindDsp(dsp_factory make, dsp_pin_lister list_pins = nullptr);
    bool BindDoc(doc_factory make);

    // The plain module's document factory, used by types registered with
    // none; bound once by the document library.
    static void SetPlainDocFactory(doc_factory make);
    static doc_factory PlainDocFactory();

protected:
    void set_unique_id(const CString& id) { unique_id_ = id; }
    void append_pins(const PinDescription* pins, int count);
    virtual doc_factory default_doc_factory() const;
    friend class ModuleRegistry;
    void apply_gui_record_texts(int32_t name_string_id, int32_t group_string_id) {
        name_string_id_ = name_string_id;
        group_string_id_ = group_string_id;
    }
    void add_flags(int32_t flags) { flags_ |= flags; }
    void set_flags(int32_t flags) { flags_ = flags; }
    // Takes a listed pin list; the addresses belonged to the object that listed it.
    void set_pins(InterfaceObjectArray pins);

private:
    void list_pins_from(dsp_pin_lister list_pins);

    doc_factory make_doc_ = nullptr;
    dsp_factory make_dsp_ = nullptr;
    CString unique_id_;
    CString spare_text_;
    CString group_text_;
    InterfaceObjectArray pins_;
    int32_t name_string_id_ = 0;
    int32_t group_string_id_ = 0;
    int32_t flags_ = 0;
    int32_t old_numeric_id_ = -1;
};

// A module type with a GUI-side face: GUI pins and a GUI factory.
class Module_Info2 : public Module_Info {
public:
    Module_Info2(const CString& unique_id, const CString& group_text, int32_t name_string_id,
                 int32_t group_string_id, doc_factory make_doc, dsp_factory make_dsp, int32_t flags,
                 const CString& text, int32_t old_numeric_id);

    // The GUI factory's new object, marked as owned; none without a factory.
    CVisualOb* CreateGuiObject() override;
    const InterfaceObjectArray& GetGuiPinList() const { return gui_pins_; }
    bool HasGuiFactory() const { return make_gui_ != nullptr; }

    void SetGuiFactory(gui_factory make) { make_gui_ = make; }
    void AppendGuiPins(const PinDescription* pins, int count);

    // Bound by the panel library: the factory of the GUI module document
    // (the default for these types) and the setter of a visual object's
    // owned flag (0x100).
    static void SetGuiDocFactory(doc_factory make);
    static void SetOwnedMarker(void (*mark_owned)(CVisualOb*));

protected:
    doc_factory default_doc_factory() const override;

private:
    InterfaceObjectArray gui_pins_;
    gui_factory make_gui_ = nullptr;
};
