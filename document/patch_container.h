#pragma once
// What the application and the plug-in document need of a patch container:
// the root container that a document owns, and the top module the host
// sees. The document model's container class implements it; shell tests use
// a double. UI thread, except where the engine build runs (the thread of the
// host's resume).

#include <cstdint>

class CDocOb;
class QvAudioMaster;
class document_services;
class ug_container;

class patch_container {
public:
    // The container as a document object (it is one).
    virtual CDocOb* AsDocOb() = 0;
    // The root container points back at its document; its children reach
    // the document through it.
    virtual void SetDocument(document_services* doc) = 0;

    // Child modules in child order.
    virtual int GetModuleCount() const = 0;
    virtual CDocOb* GetModule(int index) const = 0;
    // Takes ownership of a new child module; answers it.
    virtual CDocOb* AddChild(CDocOb* child) = 0;
    // The module's own switch, else its container's.
    virtual bool IsSwitchedOff() const = 0;

    // Engine build: makes the DSP objects of the whole patch into the
    // engine and finishes the build (walls dissolved, adders, voices,
    // sorting); the modules are opened later by QvAudioMaster::Start.
    // Answers the root's DSP container. Throws QvException for a feedback
    // path (code 1) or a second note source (code 2); anything else thrown
    // is a build error too.
    virtual ug_container* BuildDsp(QvAudioMaster* engine) = 0;
    // The DSP container of the last build; none before one or after
    // ForgetDspObjects.
    virtual ug_container* GetDspContainer() const = 0;
    // Every document module forgets its DSP object (the engine is about to
    // delete them).
    virtual void ForgetDspObjects() = 0;

protected:
    ~patch_container() = default;
};
