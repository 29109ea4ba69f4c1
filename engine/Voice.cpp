#include "engine/Voice.h"

#include "engine/QvAudioMaster.h"
#include "engine/ug_base.h"

Voice::~Voice() {
    // Last first: later modules (adders, service modules) were made for the
    // earlier ones.
    while (!modules.empty()) {
        ug_base* m = modules.back();
        modules.pop_back();
        delete m;
    }
}

void Voice::AddModule(ug_base* module) {
    if (module) modules.push_back(module);
}

void Voice::Open(QvAudioMaster* engine) {
    for (ug_base* m : modules) {
        m->set_engine(engine);
        m->voice_number = index;
        m->open();
    }
    open = true;
    suspended = false;
}

void Voice::Close() {
    for (auto it = modules.rbegin(); it != modules.rend(); ++it) (*it)->close();
    open = false;
}

void Voice::SendProgramChange(ug_container* container, int32_t program) {
    if (!open) return;
    for (ug_base* m : modules) {
        if (m->get_program_container() != container) continue;
        const QvAudioMaster* e = m->get_engine();
        m->post_program_change(e ? e->slice_end() : m->clock, program);
    }
}
