#pragma once
// The version of the document being read. Every serialiser reads the
// fields added over time only when this version is high enough. It belongs
// to the thread that reads, so two plug-in instances loading at once (or a
// loader and a state chunk) never see each other's version.

#include "framework/CString.h"

#include <vector>

// The format this build reads when no document is being read.
constexpr int current_document_version = 110000;

// The version of the document this thread is reading; 110000 otherwise.
int document_file_version();

// Sets this thread's document version for one read and puts the previous
// one back when it ends, also when the read throws. The document loader
// opens one per document; state-chunk readers open their own. Scopes nest.
//
// The scope also collects the module types the document names but the
// registry does not hold. When it ends normally it reports them in one
// message box, each once; after a throw the load error says enough.
class document_version_scope {
public:
    explicit document_version_scope(int version);
    document_version_scope(const document_version_scope&) = delete;
    document_version_scope& operator=(const document_version_scope&) = delete;
    ~document_version_scope();

    const std::vector<CString>& missing_module_types() const { return missing_; }

private:
    friend void note_missing_module_type(const CString& id);
    friend void forget_missing_module_type(const CString& id);
    int previous_version_;
    document_version_scope* outer_;
    std::vector<CString> missing_;
    int uncaught_at_start_;
};

// Called by readers that meet a module type id the registry does not hold;
// the innermost scope of this thread keeps it (once). Nothing outside a scope.
void note_missing_module_type(const CString& id);
// A reader that reports a missing type itself (an external module's stand-in)
// takes it off the scope's list again.
void forget_missing_module_type(const CString& id);
