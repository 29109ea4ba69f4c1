#include "hosting/VST_Wrapper_List.h"

#include "framework/os.h"
#include "hosting/VST_Wrapper.h"
#include "hosting/vst_load_job.h"

namespace {

constinit VST_Wrapper_List the_list;

// The slots this thread is calling through, innermost last: a wrapper may
// leave the list from inside a host call of its own, which must not wait
// for itself.
constexpr int max_depth = 8;
thread_local const void* calling_through[max_depth];
thread_local int calling_depth = 0;

int own_calls(const void* s) {
    int n = 0;
    for (int i = 0; i < calling_depth && i < max_depth; ++i) n += calling_through[i] == s;
    return n;
}

} // namespace

VstIntPtr audio_master_callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                float opt) {
    return VST_Wrapper_List::Instance().DispatchHostCall(effect, opcode, index, value, ptr, opt);
}

VST_Wrapper_List& VST_Wrapper_List::Instance() {
    return the_list;
}

bool VST_Wrapper_List::Add(VST_Wrapper* wrapper) {
    for (slot& s : slots_) {
        VST_Wrapper* none = nullptr;
        if (s.wrapper.compare_exchange_strong(none, wrapper)) {
            s.ui_thread.store(qv::current_thread_id());
            return true;
        }
    }
    return false;
}

void VST_Wrapper_List::SetEffect(VST_Wrapper* wrapper, AEffect* effect) {
    if (slot* s = find(wrapper)) s->effect.store(effect);
}

void VST_Wrapper_List::Remove(VST_Wrapper* wrapper) {
    slot* s = find(wrapper);
    if (!s) return;
    s->effect.store(nullptr);
    // Calls of other threads that found the effect before it went; none of
    // them waits for anything, so they end soon.
    while (s->calls.load() > own_calls(s)) qv::yield_thread();
    s->ui_thread.store(0);
    s->wrapper.store(nullptr);
}

VST_Wrapper_List::slot* VST_Wrapper_List::find(const VST_Wrapper* wrapper) {
    for (slot& s : slots_)
        if (s.wrapper.load() == wrapper) return &s;
    return nullptr;
}

const VST_Wrapper_List::slot* VST_Wrapper_List::find(const VST_Wrapper* wrapper) const {
    for (const slot& s : slots_)
        if (s.wrapper.load() == wrapper) return &s;
    return nullptr;
}

bool VST_Wrapper_List::Contains(const VST_Wrapper* wrapper) const {
    return wrapper && find(wrapper);
}

int VST_Wrapper_List::Count() const {
    int n = 0;
    for (const slot& s : slots_) n += s.wrapper.load() != nullptr;
    return n;
}

VstIntPtr VST_Wrapper_List::DispatchHostCall(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                             VstIntPtr value, void* ptr, float opt) {
    auto answer = [&](VST_Wrapper& w) { return w.HostCallback(opcode, index, value, ptr, opt); };
    if (effect) {
        for (slot& s : slots_) {
            if (s.effect.load() != effect) continue;
            s.calls.fetch_add(1);
            VstIntPtr result = 0;
            // Seen again after announcing the call: Remove either waits for
            // it or has cleared the effect before.
            if (s.effect.load() == effect) {
                if (calling_depth < max_depth) calling_through[calling_depth] = &s;
                ++calling_depth;
                result = answer(*s.wrapper.load());
                --calling_depth;
            }
            s.calls.fetch_sub(1);
            return result;
        }
    }
    if (vst_load_job* job = vst_load_job::current()) return job->call(answer);
    return 0;
}

void VST_Wrapper_List::DrainHostMarks() {
    const uint64_t me = qv::current_thread_id();
    for (slot& s : slots_) {
        if (s.ui_thread.load() != me) continue;
        if (VST_Wrapper* w = s.wrapper.load()) w->DrainHostMarks();
    }
}
