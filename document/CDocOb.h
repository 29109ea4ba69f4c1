#pragma once
// The common shape of every object of a patch document: modules,
// containers, wires, sub-panels and panel modules. It carries the module
// type it was made for, the container that holds it, a selected flag, a
// listener list, the parameters and features it owns and a receiver for
// engine messages; its virtual operations are the one interface through
// which containers, views, the panel and the engine build treat document
// objects alike. Documents are only read: Serialize refuses to store.
// UI thread only (RequestIdleCalls may come from any thread).

#include "document/HasParameters.h"
#include "document/document_services.h"
#include "document/has_features.h"
#include "engine/Notifier.h"
#include "engine/ui_msg_target.h"
#include "framework/CObject.h"
#include "framework/geometry.h"

#include <cstdint>

class CArchive;
class CMenu;
class CUG;
class CPatchManager;
class CVisualOb;
class Module_Info;
class generic_parameter;

// View kinds.
enum : int {
    VIEW_PANEL = 128,
    VIEW_STRUCTURE = 256,
    VIEW_PROPERTIES = 512,
    VIEW_AUTOMATION = 2048,
};

// Menu commands every document object answers.
enum : int {
    CMD_OPEN_PROPERTIES = 34916,
    CMD_OPEN_HELP = 34921,
};

class CDocOb : public CObject,
               public Notifier2,
               public HasParameters,
               public has_features,
               public ui_msg_target {
    QV_DECLARE_SERIAL(CDocOb)

public:
    // The type may be none (the archive's factory makes objects without one
    // until Serialize reads it).
    explicit CDocOb(Module_Info* type = nullptr);
    ~CDocOb() override;

    // Loading only. Reads the module type (v > 7: a legacy index up to
    // version 78, a type id from 79) and, below version 59, drops the old
    // reference to the parent container. A type the registry does not hold
    // leaves the object without one and is reported once per load.
    void Serialize(CArchive& ar) override;

    // This object as a module (CUG answers itself); none for the others.
    // Walks over a container's children ask it of every child.
    virtual CUG* AsModule() { return nullptr; }
    virtual bool HasPanelFrame() const { return false; }
    // Run after the object was created (false) or read (true).
    virtual void Setup(bool loaded) { (void)loaded; }
    virtual void Broadcast(int value) { (void)value; }
    // The document the object belongs to: the parent's; none without one.
    virtual document_services* GetDocument();
    virtual void OpenHelp();
    virtual void OpenProperties();
    virtual void DoCommand(CVisualOb* source, int command_id);
    virtual CRect GetViewRect(int view_kind) { return (void)view_kind, CRect(); }
    virtual void SetViewRect(int view_kind, const CRect& r) { (void)view_kind, (void)r; }
    virtual void PopulateView(CVisualOb* view_window) { (void)view_window; }
    virtual CVisualOb* CreateVisual(int view_kind) { return (void)view_kind, nullptr; }
    virtual void AddPanelContent(CVisualOb* visual) { (void)visual; }
    virtual void PopulateVisual(CVisualOb* visual) { (void)visual; }
    virtual void AddContextMenuItems(CMenu* menu) { (void)menu; }
    // Takes the object out of its container, marks the document modified
    // and destroys the object.
    virtual void Delete();
    virtual void OpenStructureView() {}
    virtual void SetParent(doc_parent* parent) { parent_ = parent; }
    virtual void SetParentRecursive(doc_parent* parent) { SetParent(parent); }
    virtual CRect GetRect(int view_kind) { return (void)view_kind, CRect(); }
    virtual void SetRect(int view_kind, const CRect& r) { (void)view_kind, (void)r; }
    virtual CString GetTitle() const { return CString(); }
    virtual void SetTitle(const CString& title) { (void)title; }
    // Idle call; answering false ends the idle calls.
    virtual bool OnIdle() { return false; }
    // Module files changed on disk (the folder watcher's report, taken by
    // the application's pump): an object that loaded a library checks its
    // own. It must not delete itself here. UI thread.
    virtual void OnFileUpdate() {}
    virtual void OnFeaturesChanged() {}
    virtual void SelectAllExcept(bool state, CDocOb* except) { (void)state, (void)except; }
    // Exclusive: the parent first deselects every other child. Listeners
    // hear code 9 with the new state when it changes.
    virtual void SetSelected(bool state, bool exclusive);
    // The module type's flags; 0 without a type.
    virtual int32_t GetTypeFlags() const;
    virtual CPoint GetScrollPosition(int view_kind) { return (void)view_kind, CPoint(); }
    // While the selection of `copying` (a container) is copied: whether
    // this object is part of it.
    virtual bool IsInCopySelection(const CDocOb* copying) const;
    virtual CPatchManager* GetPatchManager();

    // No parameters, no features, no messages of its own.
    GenericIterator<generic_parameter>* CreateParameterIterator() override;

    void MarkDocumentModified();
    // The document's load-complete mark; true without a document.
    bool IsDocumentLoaded();
    void RequestIdleCalls();
    void CancelIdleCalls();
    // A new object of the registered type with that id; none when unknown.
    static CDocOb* CreateModuleByName(const CString& type_id);

    Module_Info* GetModuleType() const { return module_type_; }
    void SetModuleType(Module_Info* type) { module_type_ = type; }
    doc_parent* GetParent() const { return parent_; }
    bool IsSelected() const { return selected_; }

private:
    bool selected_ = false;
    Module_Info* module_type_;                 // not owned
    doc_parent* parent_ = nullptr;             // not owned
    application_services* idle_app_ = nullptr; // where idle calls were asked for
};

// Makes the document classes known to archives by their stored names.
// Idempotent; the start-up and the tests call it.
void register_document_classes();
// Modules, plugs and wires (document/document_classes.cpp); part of the
// above.
void register_module_and_plug_classes();
