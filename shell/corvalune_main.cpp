/*
 * Checks that the host answers, builds one effect for it and hands back the effect's AEffect, or
 * null on failure.
 */
#include "shell/corvalune_main.h"

#include "shell/QvVst.h"

#include <new>

AEffect* corvalune_main(audioMasterCallback host) {
    return corvalune_main_for(host, CString());
}

AEffect* corvalune_main_for(audioMasterCallback host, const CString& library_path) {
    if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    bool failed = false;
    auto* effect = new (std::nothrow) QvVst(host, failed, library_path);
    if (!effect) return nullptr;
    // A constructor has no return value, so it reports failure through this flag.
    if (failed) {
        delete effect;
        return nullptr;
    }
    return effect->getAeffect();
}
