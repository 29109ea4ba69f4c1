/*
 * Keeps the trust decision for the current patch together with what has already been reported or
 * logged, so that repeats can be suppressed.
 */
#include "engine/patch_origin.h"

void patch_origin::set_built_in() {
    set_file(CString(), CString(), true);
}

void patch_origin::set_file(const CString& path, const CString& sha256_hex, bool trusted) {
    trusted_ = trusted;
    path_ = path;
    digest_ = sha256_hex;
    // Another patch gets its own first reports; logged_ is kept.
    for (auto& r : reported_) r.store(false);
}

CString patch_origin::refusal(const CString& what) const {
    const CString name = path_.IsEmpty() ? CString("read from outside") : "\"" + path_ + "\"";
    return CString::Formatted("The patch %s may not run %s: a patch from a file runs no code unless you "
                              "trust it. To trust this patch, run:\nqvpatch trust \"%s\"",
                              name.c_str(), what.c_str(), path_.c_str());
}

bool patch_origin::first_report(report kind) {
    // The exchange reads and sets in one step, so of two racing threads just one gets true.
    return !reported_[kind].exchange(true);
}

bool patch_origin::first_run_of(const CString& command) {
    std::lock_guard<std::mutex> lock(log_mutex_);
    return logged_.insert(command.str()).second;
}
