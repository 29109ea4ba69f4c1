#pragma once
// The windowless widget of an object that draws its own face: painted into
// the parent's tile, its events forwarded to the owner. UI thread only.

#include "document/hasOwnerDrawn.h"
#include "panel/CPaintObject.h"

class CMyOwnerDrawn2 : public CPaintObject, public owner_drawn_widget {
public:
    CMyOwnerDrawn2(hasOwnerDrawn* owner, bool ask_view);
    ~CMyOwnerDrawn2() override;

    // Code 28 repaints.
    void OnNotify(Notifier* notifier, int code, intptr_t datum) override;
    void OnPaintKeyDown(unsigned key, unsigned repeat, unsigned flags) override;
    void OnPaintKeyUp(unsigned key, unsigned repeat, unsigned flags) override;
    bool AcceptsMouse() override { return true; }
    void FillContextMenu(CMenu* menu, int x, int y) override;
    void Close() override;
    void Open() override;
    CSize GetPreferredSize() override { return preferred_size(GetViewKind()); }
    void Paint(CDC* dc) override;
    void OnPaintLButtonDown(unsigned flags, int x, int y) override;
    void OnPaintLButtonUp(unsigned flags, int x, int y) override;
    // Moves are the owner's alone.
    void OnPaintMouseMove(unsigned flags, int x, int y) override;
};
