/*
 * Paints the skin's background picture behind the visuals of a container's children, and adds an
 * about command and the storing of scroll positions. The picture is fetched when the view opens or
 * the skin changes and is held in background_, so Paint does no lookup in the skin. What is not
 * handled here passes to CMyView_base, which looks after the children.
 */
#include "panel/CMyView.h"

#include "document/CContainer.h"
#include "framework/gui/CDC.h"
#include "framework/gui/CMenu.h"
#include "framework/gui/system_metrics.h"
#include "panel/CWndOb.h"
#include "panel/SkinInfo.h"
#include "panel/panel_shell_hooks.h"

namespace {

constexpr uint32_t view_flags = VF_ACCEPTS_FOCUS | VF_FILL_CELL_HEIGHT | VF_OWNED_BY_PARENT | 0x80 | VF_FILL_CELL_WIDTH;

// Where a tile run starts: aligned to the view's origin on either side of it.
int tile_start(int from, int step) {
    // The remainder takes the sign of the dividend, so a negative one is lifted first: from -5
    // with step 32, m goes from -5 to 27 and the answer is -32. From 70 it is 64. The step must be
    // above zero, which Paint checks.
    int m = from % step;
    if (m < 0) m += step;
    return from - m;
}

} // namespace

CMyView::CMyView(CContainer* container) : CMyView_base(container) { SetFlags(view_flags, true); }

CMyView::~CMyView() {
    Close();
    background_.Release();
}

void CMyView::OnNotify(Notifier* notifier, int code, intptr_t datum) {
    if (code == 4) return;
    if (code == 13) {
        const auto* at = reinterpret_cast<const CPoint*>(datum);
        // The position is stored per view kind. A null datum is ignored, and the notice goes no
        // further.
        if (at && GetContainer()) GetContainer()->SetScrollPosition(GetViewKind(), at->x, at->y);
        return;
    }
    // The picture is replaced before the base class reopens the children and repaints, so that
    // they do so over the new one.
    if (code == NOTIFY_SKIN_CHANGED) LoadBackground();
    CMyView_base::OnNotify(notifier, code, datum);
}

SkinInfo* CMyView::GetSkin() {
    // Other view kinds, and a container without a skin of its own, fall through to the base class.
    if (GetContainer() && GetViewKind() == VIEW_PANEL)
        if (SkinInfo* skin = GetContainer()->GetSkin()) return skin;
    return CMyView_base::GetSkin();
}

void CMyView::FillContextMenu(CMenu* menu, int x, int y) {
    CMyView_base::FillContextMenu(menu, x, y);
    // A document with no about text gets no menu item.
    if (panel_about_text(GetDocument()).IsEmpty()) return;
    State().menu_target = this;
    menu->AppendMenu(MF_STRING, about_command, "About...");
}

void CMyView::OnCommand(int id, int x, int y) {
    if (id != about_command) {
        CMyView_base::OnCommand(id, x, y);
        return;
    }
    const panel_shell_hooks& hooks = current_panel_shell_hooks();
    if (!hooks.show_about_box) return;
    CWndOb* window = GetWndOb();
    hooks.show_about_box(GetDocument(), window ? window->GetWnd() : nullptr);
}

void CMyView::Open() {
    LoadBackground();
    CMyView_base::Open();
}

void CMyView::LoadBackground() {
    if (GetViewKind() != VIEW_PANEL) return;
    SkinInfo* skin = GetSkin();
    SkinBitmapRef found = skin ? skin->GetBitmap("background", 0) : SkinBitmapRef();
    // A skin without this picture gives an empty reference, which drops the old one, and Paint
    // then falls back to FillBackBuffer.
    if (found.get() != background_.get()) background_ = found;
    if (background_) background_->MakeGdiBitmap();
}

void CMyView::Paint(CDC* dc) {
    if (!IsOpen()) return;
    const CBitmap* picture = background_ ? background_->MakeGdiBitmap() : nullptr;
    const int w = background_ ? background_->width : 0, h = background_ ? background_->height : 0;
    if (!picture || w <= 0 || h <= 0) {
        FillBackBuffer(dc);
        return;
    }
    CDC image;
    image.CreateCompatibleDC(dc);
    image.SelectObject(const_cast<CBitmap*>(picture));
    CRect clip;
    dc->GetClipBox(&clip);
    if (background_->mode == 0) paint_tiled(dc, image, clip, w, h);
    else paint_once(dc, image, clip, w, h);
    image.SelectObject(static_cast<CBitmap*>(nullptr));
}

void CMyView::paint_once(CDC* dc, CDC& image, const CRect& clip, int w, int h) {
    dc->BitBlt(0, 0, w, h, &image, 0, 0, SRCCOPY);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    // The lower strip spans the clip's width and the right one stops at h, so they do not overlap.
    // A 200 x 100 picture in a clip of (0, 0, 300, 250) leaves (0, 100, 300, 250) and (200, 0,
    // 300, 100).
    if (h < clip.bottom) dc->FillSolidRect(CRect(clip.left, h, clip.right, clip.bottom), window);
    if (w < clip.right) dc->FillSolidRect(CRect(w, 0, clip.right, h), window);
}

void CMyView::paint_tiled(CDC* dc, CDC& image, const CRect& clip, int w, int h) {
    // Tiles start at or before the clip's corner on a grid fixed to the view's origin, so a
    // partial repaint lines up with the tiles around it.
    for (int y = tile_start(clip.top, h); y < clip.bottom; y += h)
        for (int x = tile_start(clip.left, w); x < clip.right; x += w) dc->BitBlt(x, y, w, h, &image, 0, 0, SRCCOPY);
}
