#pragma once
// What document objects need of the objects around them, as narrow
// interfaces: the container that holds them, the document they belong to
// and its application. The container, document and application classes
// implement these; tests use doubles. UI thread only.

#include "framework/CString.h"

class CDocOb;
class CFile;
namespace qv {
struct file_refusal;
}
class QvAudioMaster;
class fx_file_services;
class patch_origin;

// The container that holds a document object as a child.
class doc_parent {
public:
    // The container itself as a document object.
    virtual CDocOb* ParentObject() = 0;
    // Takes the child out of the child list, after telling the child's
    // listeners (code 16) until every one has detached. The child is not
    // deleted.
    virtual void RemoveChild(CDocOb* child) = 0;

protected:
    ~doc_parent() = default;
};

class application_services {
public:
    // Idle calls: the application calls OnIdle after each pump of engine
    // messages and drops the object when it answers false. AddIdleClient
    // may be called from any thread.
    virtual void AddIdleClient(CDocOb* ob) = 0;
    virtual void RemoveIdleClient(CDocOb* ob) = 0;
    // Shows a page of the help ("mdl_" + name + ".htm").
    virtual void ShowHelp(const CString& page) = 0;

    // The engine, around edits that change what it was built from (a new
    // wire, a module switched off): whether one runs, stopping it, and
    // building and starting it anew. An application without an engine
    // answers false and does nothing.
    virtual bool IsEngineRunning() { return false; }
    virtual void StopEngine() {}
    virtual void RestartEngine() {}
    // Stops a running engine, else builds and starts one (the space bar
    // over a scrolled panel).
    virtual void ToggleEngine() {}
    // The engine being built (or running); none without one.
    virtual QvAudioMaster* GetEngine() { return nullptr; }
    // The file dialog and path completion of bank and program files; none
    // without a user to ask.
    virtual fx_file_services* GetFileServices() { return nullptr; }
    // A regular file to read, by name and file kind: on disk in the kind's
    // folder, else one embedded in the patch; none, and then *refusal (when
    // given) says why, naming the file. The caller deletes it.
    virtual CFile* OpenFile(const CString& name, const CString& kind, unsigned open_mode,
                            qv::file_refusal* refusal = nullptr) {
        (void)name, (void)kind, (void)open_mode, (void)refusal;
        return nullptr;
    }
    // Where the patch came from (engine/patch_origin.h), which decides
    // whether it may start programs; none when nobody said, which trusts
    // nothing.
    virtual patch_origin* GetPatchOrigin() { return nullptr; }

protected:
    ~application_services() = default;
};

class document_services {
public:
    virtual void SetModifiedFlag() = 0;
    // Opens a view of that kind (512: properties) on the object.
    virtual void OpenView(CDocOb* ob, int view_kind, const CString& caption) = 0;
    // None when the document runs without one.
    virtual application_services* GetApplication() = 0;
    // The plug-in's four-character id text; empty without one.
    virtual CString GetPluginIdText() { return CString(); }
    // The load-complete mark: false while a patch is being read and set up
    // (modules then keep the values they restored), true otherwise.
    virtual bool IsLoaded() const { return true; }

protected:
    ~document_services() = default;
};
