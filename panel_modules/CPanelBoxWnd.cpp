/*
 * Draws a titled frame from the pieces of one skin picture and takes hits only on the frame's
 * band. Open fetches the picture; Paint then draws the corners, the title between two line ends,
 * and the edges, the top one starting where the title stops. The line thickness comes from the
 * picture itself and serves both painting and hit testing.
 */
#include "panel_modules/CPanelBoxWnd.h"

#include "framework/gui/CDC.h"
#include "panel/SkinFontInfo.h"
#include "panel/SkinFontSelection.h"
#include "panel/SkinInfo.h"
#include "panel/layout_limits.h"
#include "panel_modules/CPanelBox2.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr const char* image_name = "lines";
constexpr const char* font_category = "panel_group";

// Pieces of one edge strip repeated from start to end, the last cut to
// fit; along x when horizontal, else along y.
void fill_edge(CDC* dc, const CAnimBitmap& image, bool horizontal, int start, int end, int across,
               int piece, int thick, int src_x, int src_y) {
    // Counted in 64 bits so that adding piece near the top of the int range can't overflow. From
    // 10 to 100 in pieces of 40, the lengths are 40, 40 and 10.
    for (int64_t at = start; at < end; at += piece) {
        const int length = static_cast<int>(std::min<int64_t>(piece, end - at));
        if (horizontal)
            image.AlphaBlit(dc, static_cast<int>(at), across, length, thick, src_x, src_y);
        else
            image.AlphaBlit(dc, across, static_cast<int>(at), thick, length, src_x, src_y);
    }
}

// The line-end length, from the patch: kept to what a screen can show.
int line_end(const CAnimBitmap& image) {
    return std::clamp(image.segment_count, 0, panel_layout::max_extent);
}

} // namespace

CPanelBoxWnd::CPanelBoxWnd(CPanelBox2* box) : CPaintObject(box) {
    SetFlags(window_flags, true);
}

CPanelBoxWnd::~CPanelBoxWnd() {
    Close();
}

void CPanelBoxWnd::OnNotify(Notifier* notifier, int code, intptr_t datum) {
    CPaintObject::OnNotify(notifier, code, datum);
    // A repaint is enough, since Paint fetches the title afresh.
    if (code == NOTIFY_TEXT_CHANGED) Repaint();
}

void CPanelBoxWnd::Open() {
    // The HasListener test keeps a second Open from registering this window twice.
    if (CDocOb* box = GetDocOb(); box && !box->HasListener(this)) box->AddListener(this);
    // Released first, so that without a skin no earlier picture stays; Thickness is then 0 and
    // Paint draws nothing.
    lines_.Release();
    if (SkinInfo* skin = GetSkin()) lines_ = skin->GetBitmap(image_name, 0);
    CPaintObject::Open();
}

int CPanelBoxWnd::Thickness() const {
    const CAnimBitmap* image = lines_.get();
    // The edge strip lies to the right of the frame in the picture: a width of 70 with a frame
    // width of 64 gives 6.
    return image ? std::max(0, image->width - image->frame_width) : 0;
}

int CPanelBoxWnd::TitleHeight() {
    SkinInfo* skin = GetSkin();
    const SkinFontInfo& font = skin ? skin->GetFontInfo(font_category) : SkinFontInfo::Default();
    return font.GetCharSize().cy;
}

bool CPanelBoxWnd::HitTest(CPoint p) {
    const CRect client = GetClientRect();
    if (!client.PtInRect(p)) return false;
    const int t = Thickness(), e4 = TitleHeight() / 4;
    CRect inside = client;
    // Shrinking by e4 at top and bottom and then moving down by e4 leaves the bottom band at t +
    // band_margin and makes the top one 2 * e4 deeper, for the title.
    inside.InflateRect(-(t + band_margin), -(t + band_margin + e4));
    inside.OffsetRect(0, e4);
    return !inside.PtInRect(p);
}

void CPanelBoxWnd::OnPaintLButtonDown(unsigned flags, int x, int y) {
    if (CDocOb* box = GetDocOb()) box->SetSelected(true, true);
    CPaintObject::OnPaintLButtonDown(flags, x, y);
}

void CPanelBoxWnd::Paint(CDC* dc) {
    const CAnimBitmap* image = lines_.get();
    if (!image || !image->HasPixels()) return;
    const int t = Thickness(), e = TitleHeight();
    const int fw = image->frame_width, fh = image->frame_height, L = line_end(*image);
    const int half = fw / 2, hh = fh / 2;
    const CRect client = GetClientRect();
    // Extents from the patch: kept to what a screen can show.
    CRect frame(0, 0, panel_layout::clamp_extent(client.Width()), panel_layout::clamp_extent(client.Height()));
    // With t = 6, e = 16 and a client of 200 by 150, shrinking gives (3, 7, 197, 143) and the move
    // down (3, 11, 197, 147), which leaves room for the title above.
    frame.InflateRect(-t / 2, -t / 2 - e / 4);
    frame.OffsetRect(0, e / 4);
    const int X0 = frame.left, Y0 = frame.top, X1 = frame.right, Y1 = frame.bottom;

    image->AlphaBlit(dc, X0, Y0, half, hh, 0, 0);
    // Right and lower corners start one pixel past the middle: in a frame 65 wide, half is 32 and
    // the right piece covers columns 33 to 64.
    image->AlphaBlit(dc, X1 - half, Y0, half, hh, half + 1, 0);
    image->AlphaBlit(dc, X0, Y1 - hh, half, hh, 0, hh + 1);
    image->AlphaBlit(dc, X1 - half, Y1 - hh, half, hh, half + 1, hh + 1);

    int top_start = X0 + half;
    const CString title = GetDocOb() ? GetDocOb()->GetTitle() : CString();
    if (!title.IsEmpty()) {
        image->AlphaBlit(dc, X0 + half, Y0, L, t, fw - L, fh);
        SkinFontSelection font(GetSkin(), dc, font_category);
        // Leaves a gap of L between line end and text: with X0 = 3, half = 32 and L = 4, the line
        // end covers 35 to 39 and the text starts at 43.
        const int x = X0 + 2 * L + half;
        dc->TextOut(x, 0, title);
        // Measured before Restore, while the title's font is still selected.
        const int width = dc->GetTextExtent(title).cx;
        font.Restore();
        // A long title can't push this line end over the right corner; top_start then lies past
        // the top edge's end, and fill_edge draws nothing there.
        image->AlphaBlit(dc, std::min(X1 - half - L, x + width + L), Y0, L, t, 0, fh);
        top_start = x + width + 2 * L;
    }
    paint_edges(dc, frame, top_start);
}

void CPanelBoxWnd::paint_edges(CDC* dc, const CRect& frame, int top_start) {
    // Needs a loaded picture; Paint has checked that before calling.
    const CAnimBitmap& image = *lines_.get();
    const int t = Thickness();
    const int fw = image.frame_width, fh = image.frame_height, L = line_end(image);
    // The repeatable middle of each strip, without its two line ends: 65 wide with L = 4 leaves
    // 57, read from offset L.
    const int across = fw - 2 * L, down = fh - 2 * L;
    // Pieces of no length would never fill an edge.
    if (t <= 0 || across <= 0 || down <= 0) return;
    const int half = fw / 2, hh = fh / 2;
    // Horizontal strips are read from below the frame in the picture, vertical ones from its
    // right; only the top edge makes way for the title.
    fill_edge(dc, image, true, top_start, frame.right - half, frame.top, across, t, L, fh);
    fill_edge(dc, image, true, frame.left + half, frame.right - half, frame.bottom - t, across, t, L, fh);
    fill_edge(dc, image, false, frame.top + hh, frame.bottom - hh, frame.left, down, t, fw, L);
    fill_edge(dc, image, false, frame.top + hh, frame.bottom - hh, frame.right - t, down, t, fw, L);
}
