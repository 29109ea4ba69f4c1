#pragma once
// A windowless visual object: its parent draws it into the parent's surface
// (for a window, the shared tile). It remembers the area it last occupied
// (the cached rect, parent coordinates), so that moving, opening, closing
// and notices repaint exactly what changed. Its input handlers forward to
// the OnPaint* operations, which windowless classes override. UI thread only.

#include "document/CVisualOb.h"

class CPaintObject : public CVisualOb {
public:
    explicit CPaintObject(CDocOb* shown = nullptr) : CVisualOb(shown) {}

    void OnKeyDown(unsigned key, unsigned repeat, unsigned flags) override { OnPaintKeyDown(key, repeat, flags); }
    void OnKeyUp(unsigned key, unsigned repeat, unsigned flags) override { OnPaintKeyUp(key, repeat, flags); }
    void OnChar(unsigned key, unsigned repeat, unsigned flags) override { OnPaintChar(key, repeat, flags); }
    void OnLButtonDown(unsigned flags, int x, int y) override { OnPaintLButtonDown(flags, x, y); }
    void OnLButtonUp(unsigned flags, int x, int y) override { OnPaintLButtonUp(flags, x, y); }
    void OnMouseMove(unsigned flags, int x, int y) override { OnPaintMouseMove(flags, x, y); }
    void OnLButtonDblClk(unsigned flags, int x, int y) override { OnPaintLButtonDblClk(flags, x, y); }

    // Repaints on notices 9 and 36 with flag 0x400.
    void OnNotify(Notifier* notifier, int code, intptr_t datum) override;
    void Invalidate(bool) override { Repaint(); }
    // Paint, then the children.
    void Draw(CDC* dc) override;
    void BringToFront() override;
    void SendToBack() override;
    // A window that held the focus gives its keyboard focus back to the
    // window this object lies in.
    void SetFocus() override;
    void SetSelected(bool on) override;
    void Close() override;
    void Open() override;
    // Moves descendant windows along and repaints the old and new area.
    void SetRect(const CRect& r) override;
    CRect GetClientRect() override;
    void InvalidateArea(const CRect& r) override;

    virtual void OnPaintKeyDown(unsigned key, unsigned repeat, unsigned flags) { CVisualOb::OnKeyDown(key, repeat, flags); }
    virtual void OnPaintKeyUp(unsigned key, unsigned repeat, unsigned flags) { CVisualOb::OnKeyUp(key, repeat, flags); }
    // Tab moves the focus forward, Shift+Tab backward, Enter forward.
    virtual void OnPaintChar(unsigned key, unsigned repeat, unsigned flags);
    virtual void Paint(CDC*) {}
    virtual void OnPaintLButtonDown(unsigned flags, int x, int y) { CVisualOb::OnLButtonDown(flags, x, y); }
    virtual void OnPaintLButtonUp(unsigned flags, int x, int y) { CVisualOb::OnLButtonUp(flags, x, y); }
    virtual void OnPaintMouseMove(unsigned flags, int x, int y) { CVisualOb::OnMouseMove(flags, x, y); }
    virtual void OnPaintLButtonDblClk(unsigned, int, int) {}

    // The parent repaints the cached rect.
    void Repaint();
    const CRect& GetCachedRect() const { return cached_; }

private:
    CRect cached_;
};
