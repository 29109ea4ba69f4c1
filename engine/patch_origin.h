#pragma once
// Where the patch an instance plays came from, and so whether it may run
// native code (external module libraries, nested VST plug-ins), command
// lines and the system's openers of files. A patch built
// into the library is as trusted as the library itself; a patch read from
// a file may run code only when the user has trusted that file's bytes
// (framework/trusted_patches.h). Set on the UI thread before the patch is
// read; the build thread and the command worker read it afterwards.

#include "framework/CString.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>

class patch_origin {
public:
    enum report { module_libraries, commands, vst_plugins, opened_files, report_kinds };

    // Until told otherwise: a patch from outside, trusted by nobody.
    patch_origin() = default;
    patch_origin(const patch_origin&) = delete;
    patch_origin& operator=(const patch_origin&) = delete;

    void set_built_in();
    // A patch read from the file at path; trusted when its digest is listed.
    void set_file(const CString& path, const CString& sha256_hex, bool trusted);

    bool may_run_code() const { return trusted_; }
    const CString& path() const { return path_; }
    const CString& digest() const { return digest_; }

    // The message for what the patch may not run (e.g. "the module library
    // x.qvm"): names the patch and how to trust it.
    CString refusal(const CString& what) const;
    // True the first time each kind of refusal is reported.
    bool first_report(report kind);
    // True the first time a command line is started (it is logged then).
    bool first_run_of(const CString& command);

private:
    bool trusted_ = false;
    CString path_;
    CString digest_;
    std::atomic<bool> reported_[report_kinds] = {};
    std::mutex log_mutex_;
    std::set<std::string> logged_;
};
