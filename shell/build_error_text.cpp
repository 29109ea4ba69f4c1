/*
 * Turns a failed engine build into the message for the user, choosing by the exception's code. A
 * second note source gets a fixed text and other codes carry the exception's own text. A feedback
 * path is described by the two document modules that its DSP modules lead back to, each named with
 * its container.
 */
#include "shell/build_error_text.h"

#include "document/CDocOb.h"
#include "document/CUG.h"
#include "engine/QvException.h"
#include "engine/dsp_document_module.h"
#include "engine/ug_base.h"

namespace {
CString parent_title(CDocOb* ob) {
    doc_parent* p = ob->GetParent();
    CDocOb* container = p ? p->ParentObject() : nullptr;
    return container ? container->GetTitle() : CString();
}
} // namespace

CDocOb* reported_document_module(ug_base* module) {
    for (int step = 0; module; ++step) {
        if (dsp_document_module* d = module->get_document_module()) return dynamic_cast<CDocOb*>(d);
        // Steps 0 to 4 test the module itself and up to four after it, so the walk also ends
        // inside a feedback loop.
        if (step == 4) break;
        module = module->first_downstream_module();
    }
    return nullptr;
}

CString build_error_text(const QvException& e) {
    if (e.GetCode() == QvException::second_note_source)
        return "ERROR: You have more than one 'MidiToCv', 'Soundfont Player', or 'Drum Trigger' in same "
               "container (or in a sub-container).";
    if (e.GetCode() != QvException::feedback_path) return CString::Formatted("ERROR: %s", e.what());
    CDocOb* b = reported_document_module(e.GetFirst());
    CDocOb* a = reported_document_module(e.GetSecond());
    // Both ends are needed to name the path; if either search finds none, the message goes without
    // names and no wire is marked.
    if (!a || !b) return "This patch contains a FEEDBACK path, Please remove.";
    // The wires of the loop are shown red where the modules are real ones.
    auto* ua = dynamic_cast<CUG*>(a);
    auto* ub = dynamic_cast<CUG*>(b);
    const CString note = ua && ub && ua->MarkWiresTo(ub) ? " (highlighed in red)" : "";
    return CString::Formatted("This patch contains a FEEDBACK path%s, Please remove.\n %s.%s -> %s.%s",
                              note.c_str(), parent_title(b).c_str(), b->GetTitle().c_str(),
                              parent_title(a).c_str(), a->GetTitle().c_str());
}
