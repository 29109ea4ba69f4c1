#pragma once
// The base of everything drawn on a panel or in a structure view, as far as
// the document side needs it: visual flags, a rectangle, an area to redraw,
// and the handling of notifications from what it shows. The panel's visual
// objects build on it. UI thread only.

#include "engine/Notifier.h"
#include "framework/geometry.h"

#include <cstdint>

class CVisualOb : public Notifiable {
public:
    CVisualOb() = default;
    CVisualOb(const CVisualOb&) = delete;
    CVisualOb& operator=(const CVisualOb&) = delete;
    ~CVisualOb() override = default;

    // What a visual does with a notice it does not handle itself: nothing.
    void OnNotify(Notifier* sender, int code, intptr_t datum) override {
        (void)sender, (void)code, (void)datum;
    }
    virtual CRect GetClientRect() const { return rect_; }
    // Marks an area for redrawing (none: the whole visual).
    virtual void Invalidate(const CRect* area = nullptr) { (void)area; }

    uint32_t GetVisualFlags() const { return flags_; }
    void SetVisualFlags(uint32_t on) { flags_ |= on; }
    const CRect& GetRect() const { return rect_; }
    void SetRect(const CRect& r) { rect_ = r; }

private:
    uint32_t flags_ = 0;
    CRect rect_;
};
