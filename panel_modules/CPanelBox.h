#pragma once
// The panel box of early documents: an old window object with a caption.
// It is only read, to be turned into a "Panel Group" by the container that
// reads it (ToPanelGroup, bound as the containers' old-child converter).

#include "document/CLine.h"
#include "framework/CString.h"

class CDocOb;

class CPanelBox : public CGraphicObject {
    QV_DECLARE_SERIAL(CPanelBox)

public:
    // Loading only: CGraphicObject's record, then the caption.
    void Serialize(CArchive& ar) override;

    const CString& GetCaption() const { return caption_; }

    // A new "Panel Group" titled with the caption at the box's rectangle;
    // none for any other object (or when the type cannot be made).
    static CDocOb* ToPanelGroup(CObject* old);

private:
    CString caption_;
};
