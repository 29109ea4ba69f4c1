// The container's engine build: its DSP container, the children built
// into it (nested containers merged where they allocate no voices), the
// wires, and the MIDI automation of the controls.
#include "document/CContainer.h"

#include "document/CLine2.h"
#include "document/CPlug2.h"
#include "engine/Module_Info.h"
#include "engine/QvException.h"
#include "engine/UPlug.h"
#include "engine/Voice.h"
#include "engine/automation_sender.h"
#include "engine/connector.h"
#include "engine/controller_client.h"
#include "engine/ug_container.h"

// Turns a tree of document modules into connected DSP objects. CreateDspObject makes the
// container's own object, then BuildDspChildren builds each child module, recursing into nested
// containers before it joins the wires, the MIDI automation and the patch manager. Each module's
// pointer to its DSP object is the state the steps share: the build sets it, wiring looks it up
// and ForgetDspObject clears it. FinishDspBuild works on the whole tree, so it has to follow the
// root's build.
ug_container* CContainer::OwnDspContainer() const {
    ug_base* dsp = GetDspObject();
    return dsp ? dsp->as_container() : nullptr;
}

// Nested containers override this method, so the loop reaches modules at every depth. It clears
// pointers only; deleting the DSP objects is the caller's task.
void CContainer::ForgetDspObject() {
    CUG::ForgetDspObject();
    for (int pos = GetFirstModulePosition(); pos >= 0;) GetNextModule(pos)->ForgetDspObject();
}

// Passes the container's own DSP object both as the place to build into and as the program
// container, so the build starts with itself as its scope.
ug_base* CContainer::CreateDspObject() {
    ug_base* dsp = CUG::CreateDspObject();
    if (!dsp) return nullptr;
    ug_container* own = dsp->as_container();
    try {
        BuildDspChildren(own, own);
    } catch (const QvException& e) {
        // The objects the exception names go with the build.
        ForgetDspObject();
        delete dsp;
        // The code survives but the module pointers become null, since they could refer to objects
        // just deleted with dsp.
        throw QvException(e.GetCode(), nullptr, nullptr);
    } catch (...) {
        // Forgetting comes before deleting, so no document module is left pointing at a freed
        // object.
        ForgetDspObject();
        delete dsp;
        throw;
    }
    return dsp;
}

// The target receives the DSP modules; program_container is the one whose programs they follow.
// For a merged container the target belongs to an ancestor and differs from own.
void CContainer::BuildDspChildren(ug_container* target, ug_container* program_container) {
    if (!target) return;
    ug_container* own = OwnDspContainer();
    // The root, a container that ignores program changes and one with a program selector each
    // start a program scope of their own. Other containers hand down the scope they were given.
    if (!GetParentContainer() || IgnoresProgramChange() || HasPatchSelect()) {
        program_container = own;
        if (own) own->set_program_container(own);
    }
    for (int pos = GetFirstModulePosition(); pos >= 0;) {
        CUG* m = GetNextModule(pos);
        auto* nested = dynamic_cast<CContainer*>(m);
        if (!nested) {
            m->BuildDsp(target, program_container);
            continue;
        }
        // The qualified call makes only the nested container's own object. The override would also
        // build its children at once, with the nested container as their program scope and before
        // its object is in target.
        ug_base* d = nested->CUG::CreateDspObject();
        if (!d) continue;
        target->add_module(d);
        d->set_program_container(program_container);
        // Without an active voice allocator the children go straight into target, beside the
        // nested container's own object. With one they stay inside that object.
        if (nested->HasNoVoiceAllocator())
            nested->BuildDspChildren(target, program_container);
        else
            nested->BuildDspChildren(d->as_container(), program_container);
        d->load_plug_values();
        CheckNoteSources(nested);
    }
    // Wiring waits until the loop has built every child, because a wire may lead to a module later
    // in the child order.
    ConnectWires();
    if (own) WireMidiAutomation(target);
    InitManagerDsp(program_container);
}

// Compares the nested container with this one and each ancestor up to the root. The exception
// unwinds through the recursion to the CreateDspObject that began the build, which discards it
// all.
void CContainer::CheckNoteSources(CContainer* nested) {
    if (!nested->HoldsTypeFlag(MT_NOTE_SOURCE)) return;
    for (const CContainer* c = this; c; c = c->GetParentContainer())
        if (c->HoldsTypeFlag(MT_NOTE_SOURCE))
            throw QvException(QvException::second_note_source, GetDspObject(), nullptr);
}

// Follows each wire from its output plug only, so a wire is connected once. Ends without a DSP
// object, such as those of modules that built none, are passed over.
void CContainer::ConnectWires() {
    for (int pos = GetFirstModulePosition(); pos >= 0;) {
        CUG* m = GetNextModule(pos);
        if (!m->GetDspObject()) continue;
        for (CPlug2* p : m->GetPlugs()) {
            if (p->GetDirection() != DR_OUT || p->IsFeaturePlug()) continue;
            for (CLine2* w : p->GetLines()) {
                CPlug2* in = w->GetDestination();
                if (w->GetSource() != p || !in || in == p) continue;
                CUG* to = in->GetOwner();
                if (!to || !to->GetDspObject()) continue;
                // A pass-through plug passes on only what its twin carries on.
                CPlug2* twin = in->GetPartner();
                if (twin && twin->CountLiveLines() == 0) continue;
                UPlug* source = m->GetDspPin(p);
                UPlug* destination = to->GetDspPin(in);
                // A damaged file may wire plugs of different kinds.
                if (source && destination && source->datatype == destination->datatype &&
                    destination->direction != DR_OUT)
                    connect_plugs(source, destination);
            }
        }
    }
    // A separate pass, since during the first one an input may still be waiting for a wire whose
    // source comes later.
    for (int pos = GetFirstModulePosition(); pos >= 0;) GetNextModule(pos)->FeedInputsLeftUnwired();
}

void CContainer::WireMidiAutomation(ug_container* target) {
    ug_container* own = OwnDspContainer();
    ug_base* automator = own->get_midi_automator();
    auto* sender = dynamic_cast<ug_base*>(own->get_automation_sender());
    if (!automator || !sender) return;
    // The one of the two that feeds the controls, and the one they feed.
    UPlug* hidden_out = automator->get_plug_by_name("Hidden Output");
    // Either object may carry either plug: the output is sought on the automator first, the input
    // on the sender first.
    if (!hidden_out) hidden_out = sender->get_plug_by_name("Hidden Output");
    UPlug* hidden_in = sender->get_plug_by_name("Hidden Input");
    if (!hidden_in) hidden_in = automator->get_plug_by_name("Hidden Input");
    // The loop runs over a copy of the list, so it stays valid even if connecting plugs adds
    // modules to the voice.
    const std::vector<ug_base*> modules = target->GetVoice(0)->modules;
    for (ug_base* m : modules) {
        UPlug* midi_in = nullptr;
        UPlug* midi_out = nullptr;
        if (auto* control = dynamic_cast<controller_client*>(m)) {
            auto* doc = dynamic_cast<CUG*>(m->get_document_module());
            // A control takes part only when its document module uses MIDI controllers and its
            // controller number is 0 or more. Otherwise both plugs stay null and nothing is
            // connected.
            if (doc && doc->UsesMidiControllers() && control->get_controller_id() >= 0) {
                midi_in = m->get_plug_by_name("MIDI In");
                midi_out = m->get_plug_by_name("MIDI Out");
            }
        } else if (m->flags & UGF_PARAM_SETTER) {
            midi_in = m->get_plug_by_name("MIDI In");
        } else if (m->flags & UGF_PARAM_WATCHER) {
            midi_out = m->get_plug_by_name("MIDI Out");
        }
        if (hidden_out && midi_in) connect_plugs(hidden_out, midi_in);
        if (midi_out && hidden_in) connect_plugs(midi_out, hidden_in);
    }
}

ug_container* CContainer::BuildDsp(QvAudioMaster*) {
    ug_base* dsp = CreateDspObject();
    if (!dsp) return nullptr;
    FinishDspBuild();
    return dsp->as_container();
}

// Does nothing when the container has no DSP object. An exception from a step leaves that object
// in place for the caller to handle.
void CContainer::FinishDspBuild() {
    ug_container* root = OwnDspContainer();
    if (!root) return;
    root->flatten();
    root->sort_modules();
    root->SetupVoices();
}
