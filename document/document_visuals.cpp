#include "document/document_visuals.h"

namespace {
// Installed once by the panel at start-up; read on the UI thread.
document_visuals* installed = nullptr;
} // namespace

document_visuals* set_document_visuals(document_visuals* visuals) {
    document_visuals* previous = installed;
    installed = visuals;
    return previous;
}

document_visuals* current_document_visuals() {
    return installed;
}
