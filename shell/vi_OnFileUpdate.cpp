#include "shell/vi_OnFileUpdate.h"

#include "document/CContainer.h"

void vi_OnFileUpdate::VisitDocOb(CDocOb* ob) {
    if (!ob) return;
    // A container's own walk starts with the container: already called.
    if (ob == entered_) return;
    auto* container = dynamic_cast<CContainer*>(ob);
    ob->OnFileUpdate();
    if (!container) return;
    CContainer* outer = entered_;
    entered_ = container;
    container->VisitChildren(*this);
    entered_ = outer;
}
