/*
 * Walks a fresh iterator until name and per-program flag both match; the unique_ptr deletes it on
 * each return, and no iterator means no match.
 */
#include "document/HasParameters.h"

#include "document/generic_parameter.h"

#include <memory>

generic_parameter* HasParameters::FindParameter(const CString& name, bool per_program) {
    std::unique_ptr<GenericIterator<generic_parameter>> it(CreateParameterIterator());
    if (!it) return nullptr;
    for (it->First(); !it->IsDone(); it->Next()) {
        generic_parameter* p = it->CurrentItem();
        if (p && p->GetName() == name && p->IsPerProgram() == per_program) return p;
    }
    return nullptr;
}
