/*
 * Keeps a document version and an innermost scope per thread: opening a scope saves both and puts
 * its own in place, and closing it restores them, so scopes have to end in the reverse order of
 * their opening. Missing type ids gather on the innermost scope until it closes.
 */
#include "document/document_file_version.h"

#include "framework/message_box.h"

#include <algorithm>
#include <exception>

namespace {
thread_local int t_version = current_document_version;
thread_local document_version_scope* t_scope = nullptr;
} // namespace

int document_file_version() {
    return t_version;
}

document_version_scope::document_version_scope(int version)
    : previous_version_(t_version), outer_(t_scope), uncaught_at_start_(std::uncaught_exceptions()) {
    t_version = version;
    t_scope = this;
}

document_version_scope::~document_version_scope() {
    t_version = previous_version_;
    t_scope = outer_;
    // Comparing with the count taken at construction lets a scope opened and ended during an
    // earlier exception's unwinding still report; only a throw within its own life silences it.
    if (missing_.empty() || std::uncaught_exceptions() > uncaught_at_start_) return;
    try {
        CString list;
        for (const CString& id : missing_) {
            if (!list.IsEmpty()) list += ", ";
            list += "\"" + id + "\"";
        }
        qv::message_box("This patch uses module types that are not available: " + list +
                        ". Those modules are loaded without their type and do nothing.");
    } catch (...) {
        // Out of memory while reporting: the load itself stands.
    }
}

void note_missing_module_type(const CString& id) {
    document_version_scope* s = t_scope;
    if (!s || id.IsEmpty()) return;
    if (std::find(s->missing_.begin(), s->missing_.end(), id) == s->missing_.end()) s->missing_.push_back(id);
}

void forget_missing_module_type(const CString& id) {
    if (document_version_scope* s = t_scope) std::erase(s->missing_, id);
}
