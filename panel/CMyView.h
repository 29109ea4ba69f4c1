#pragma once
// The surface of a container's control panel: the skin's "background"
// image behind the module visuals (once at the top-left, or tiled when its
// metadata says so), the "About..." item of its menu, and the scroll
// position reported by a scrolling window, kept in the container so that
// it is saved with the patch. UI thread only.

#include "panel/CMyView_base.h"
#include "panel/SkinBitmapRef.h"

class CMyView : public CMyView_base {
public:
    static constexpr int about_command = 34923;
    static constexpr int preferred_extent = 6000;

    explicit CMyView(CContainer* container);
    ~CMyView() override;

    // Notice 13 carries a const CPoint* (the new scroll position).
    void OnNotify(Notifier* notifier, int code, intptr_t datum) override;
    // The container's skin on the panel, else the parent's.
    SkinInfo* GetSkin() override;
    bool AcceptsMouse() override { return true; }
    void FillContextMenu(CMenu* menu, int x, int y) override;
    void OnCommand(int id, int x, int y) override;
    // The background first, so the children open over it.
    void Open() override;
    CSize GetPreferredSize() override { return {preferred_extent, preferred_extent}; }
    void Paint(CDC* dc) override;
    panel_role PanelRole() const override { return panel_role::view; }

    void LoadBackground();
    CAnimBitmap* GetBackground() const { return background_.get(); }
    // The container that built the view holds a program selector module.
    void NotePatchSelect() { has_patch_select_ = true; }
    bool HasPatchSelect() const { return has_patch_select_; }

private:
    void paint_tiled(CDC* dc, CDC& image, const CRect& clip, int w, int h);
    void paint_once(CDC* dc, CDC& image, const CRect& clip, int w, int h);

    SkinBitmapRef background_;
    bool has_patch_select_ = false;
};
