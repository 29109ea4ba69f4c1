#pragma once
// The document side of a module from an external module library ("qvm",
// "qvp"). It keeps the module's id, by which the patch names it, and takes
// that id's type from the registry. A module whose id no library gives
// stands in under the placeholder type "Plugin": its plugs, values and
// wires stay as the patch has them, and it is switched off. Feature 0,
// "Reload DLL", reads the library again.
//
// Stored as "CPlugin", schema 1: the module's record, then the module id.
// UI thread only.

#include "document/CUG.h"
#include "hosting/feature_event_cug.h"

class Module_Info_Plugin;

class CPlugin : public CUG {
    QV_DECLARE_SERIAL(CPlugin)

public:
    // The type of modules whose library is missing.
    static constexpr const char* placeholder_type = "Plugin";

    // The module id is the type's id when a type is given.
    explicit CPlugin(Module_Info* type = nullptr);
    ~CPlugin() override;

    // Loading only: the module, the module id, then LoadModule.
    void Serialize(CArchive& ar) override;
    // The module id := id; its type is the registry's external module of
    // that id, else the placeholder, with "Can't load Module. '" + id + "'"
    // (the patch's missing-types notice then leaves the id out: this is
    // its notice).
    void LoadModule(const CString& id);
    // "Reload DLL". Every module of the type lets go of the library: each
    // GUI instance ends and the engine holding the type's engine objects is
    // stopped. Then the library is closed and read again, the GUI instances
    // are made anew and an engine that ran is restarted; containers hear
    // that their modules' plugs changed. An engine that would not stop, or
    // a module of the type in another plug-in instance (whose threads are
    // its own), leaves the library as it was (answer 0). Answers what the
    // module's own new GUI instance answered (1 without one).
    virtual int Reload();

    // Switched off under the placeholder (or any type not of a library).
    bool IsSwitchedOff() const override;
    // Feature 0 is "Reload DLL", then the module's own (the title).
    bool GetFeature(int index, feature_description& d) override;
    void Broadcast(int) override {}

    const CString& GetModuleId() const { return module_id_; }
    // The library's type; none under the placeholder.
    Module_Info_Plugin* GetPluginType() const;

protected:
    // What a reload does to the module's GUI instance: end it, and make it
    // anew (answering what it answered, 1 for a module without one).
    virtual void EndGuiInstance() {}
    virtual int MakeGuiInstance() { return 1; }

private:
    CString module_id_;
    feature_event_cug reload_;
};
