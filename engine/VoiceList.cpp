#include "engine/VoiceList.h"

#include "engine/Voice.h"

#include <stdexcept>

VoiceList::VoiceList() {
    voices_.push_back(new Voice(0));
}

VoiceList::~VoiceList() {
    delete_voices();
}

void VoiceList::delete_voices() {
    while (!voices_.empty()) {
        Voice* v = voices_.back();
        voices_.pop_back();
        delete v;
    }
}

Voice* VoiceList::GetVoice(int index) const {
    if (index < 0 || index >= voice_count()) throw std::out_of_range("VoiceList::GetVoice: no such voice");
    return voices_[static_cast<size_t>(index)];
}

void VoiceList::Setup() {}

void VoiceList::SetupVoices() {}

void VoiceList::OpenAll(QvAudioMaster* engine) {
    for (Voice* v : voices_) v->Open(engine);
}

void VoiceList::CloseAll() {
    for (auto it = voices_.rbegin(); it != voices_.rend(); ++it)
        if ((*it)->open) (*it)->Close();
}

void VoiceList::SendProgramChange(ug_container* container, int32_t program) {
    for (auto it = voices_.rbegin(); it != voices_.rend(); ++it) (*it)->SendProgramChange(container, program);
}
