/*
 * Builds two linked engine objects for one document module: a receiver from the base class and a
 * sender made through the module registry. CreateDspObject makes and links them, BuildDsp then
 * adds the sender to the container and records both there, and ForgetDspObject drops the pointers.
 * Between creation and add_module the sender is held only by sender_.
 */
#include "panel_modules/CMidiAutomator.h"

#include "engine/ModuleRegistry.h"
#include "engine/Module_Info.h"
#include "engine/UPlug.h"
#include "engine/ug_container.h"
#include "framework/message_box.h"
#include "modules/midi/ug_midi_automator.h"

#include <memory>

QV_IMPLEMENT_SERIAL(CMidiAutomator, CUG, 1)

CMidiAutomator::CMidiAutomator(Module_Info* type) : CUG(type) {}

ug_base* CMidiAutomator::CreateDspObject() {
    sender_ = nullptr;
    ug_base* dsp = CUG::CreateDspObject();
    auto* automator = dynamic_cast<ug_midi_automator*>(dsp);
    if (!automator) return dsp;
    Module_Info* type = ModuleRegistry::Instance().LookupModule("MIDI Automator Output");
    // Owns the new object during setup, so a failed cast or an exception deletes it; it is
    // released only once sender_ holds it.
    std::unique_ptr<ug_base> made(type ? type->CreateDspObject() : nullptr);
    auto* sender = dynamic_cast<ug_midi_automator_out*>(made.get());
    if (!sender) return dsp;
    sender->set_engine(automator->get_engine());
    // The plugs have to exist before they are counted, given data and aliased below.
    sender->create_plugs_from_pins();
    sender->count_stream_plugs();
    sender->allocate_plug_data();
    sender->set_partner(automator);
    automator->get_plug(ug_midi_automator::pn_midi_out)->alias =
        sender->get_plug(ug_midi_automator_out::pn_midi_out);
    sender_ = sender;
    made.release();
    return dsp;
}

void CMidiAutomator::BuildDsp(ug_container* dsp_container, ug_container* program_container) {
    // Tested before the base class builds, so a refused module leaves no engine object behind.
    if (dsp_container != program_container) {
        doc_parent* parent = GetParent();
        // Without a parent, or when its owner is no CUG, the warning shows an empty title.
        const auto* container = parent ? dynamic_cast<const CUG*>(parent->ParentObject()) : nullptr;
        const CString title = container ? container->GetTitle() : CString();
        qv::message_box(CString::Formatted(cannot_build_format, title.c_str()), "Corvalune",
                        qv::MB_OK | qv::MB_ICONWARNING);
        return;
    }
    CUG::BuildDsp(dsp_container, program_container);
    ug_base* automator = GetDspObject();
    if (!sender_) return;
    if (!automator || !dsp_container) {
        // Nobody took the receiver; the sender goes with it.
        delete sender_;
        sender_ = nullptr;
        return;
    }
    dsp_container->add_module(sender_);
    sender_->set_program_container(program_container);
    program_container->set_midi_automator(automator);
    program_container->set_automation_sender(sender_);
}

void CMidiAutomator::ForgetDspObject() {
    CUG::ForgetDspObject();
    sender_ = nullptr;
}
