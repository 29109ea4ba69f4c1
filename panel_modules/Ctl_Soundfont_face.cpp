// The SoundFont modules' face: what it shows, its menus and "[LOAD]".
#include "panel_modules/Ctl_Soundfont_base.h"

#include "document/CUG_with_patches.h"
#include "document/CVisualOb.h"
#include "document/document_services.h"
#include "framework/gui/CDC.h"
#include "framework/gui/CMenu.h"
#include "framework/gui/gdi_objects.h"
#include "panel/SkinFontSelection.h"

namespace {

// FirstRowTop() plus this height per row places both the triangles PaintFace draws and the areas
// OnClick tests, so the two stay aligned.
constexpr int sf_face_row_height = 12;
// The x of the triangles' lower tip, halfway between their corners at 92 and 100; a menu opens
// from there.
constexpr int sf_face_arrow_x = 96;
// Covers x 0 to 32 and y 44 to 54, around the "[LOAD]" that PaintFace writes at (1, 44). Move the
// text and the box together.
constexpr CRect sf_face_load_box(0, 44, 33, 55);
// Lies over the "[ON ]" or "[OFF]" written at (40, 0), and counts only on a multi-channel face.
constexpr CRect sf_face_enabled_box(40, 0, 62, 12);

// Right and bottom edges are outside, as for every area of the face.
bool sf_face_hit(const CRect& r, CPoint p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

void Ctl_Soundfont_base::AddContextMenuItems(CMenu* menu) {
    Ctl_SelfDrawing::AddContextMenuItems(menu);
    if (menu && bank_) menu->AppendMenu(MF_STRING, cmd_unload, "Unload Soundfont");
}

void Ctl_Soundfont_base::OnLButtonUp(CVisualOb* widget, unsigned, int x, int y) {
    OnClick(widget, CPoint(x, y));
}

// The areas are tried in turn and the first hit ends the call. "[LOAD]" comes before the bank test
// because it must work while nothing is loaded; the switch and the menus need a bank.
void Ctl_Soundfont_base::OnClick(CVisualOb* widget, CPoint p) {
    if (sf_face_hit(sf_face_load_box, p)) {
        BrowseForBank();
        return;
    }
    if (!bank_) return;
    if (IsMultiChannel() && sf_face_hit(sf_face_enabled_box, p)) {
        ToggleChannelEnabled(selected_channel_);
        return;
    }
    // The same count as in PaintFace: a multi-channel face has one arrow more, for its channel.
    const int rows = IsMultiChannel() ? 3 : 2;
    for (int row = 0; row < rows; ++row) {
        const int top = FirstRowTop() + row * sf_face_row_height;
        // One pixel wider than the triangle on the left, top and bottom: with top at 12 it takes x
        // 91 to 100 and y 11 to 17.
        if (sf_face_hit(CRect(91, top - 1, 101, top + 6), p)) {
            ShowMenu(widget, MenuKindOfRow(row), top);
            return;
        }
    }
}

// Each entry's command is cmd_menu_first plus a zero-based value: a channel, a bank or a preset.
// The ranges of the three kinds overlap, so a command means nothing without the kind ShowMenu
// sets.
void Ctl_Soundfont_base::FillMenu(CMenu& menu, int kind) const {
    const auto item = [&menu](int value, const CString& text) {
        menu.AppendMenu(MF_STRING, UINT_PTR(cmd_menu_first + value), text.c_str());
    };
    // Channels need no bank, so this kind is filled before the test for one.
    if (kind == menu_channel) {
        for (int ch = 0; ch < 16; ++ch) item(ch, CString::Formatted("Chan %2d", ch + 1));
        return;
    }
    if (!bank_) return;
    if (kind == menu_bank) {
        // Bank 128 is included, so up to 129 entries can appear.
        for (int b = 0; b <= 128; ++b)
            if (!bank_->IsRomOnlyBank(b)) item(b, CString::Formatted("Bank %3d", b));
        return;
    }
    // Presets are listed for the bank of the selected channel, so the same menu differs from
    // channel to channel.
    const int bank = table_[static_cast<size_t>(selected_channel_)].bank;
    // Only presets in state 0 are offered; PaintFace shows states 1 and 2 as "EMPTY" and "ROM
    // SAMPLE NA". The text counts from one while the value counts from zero: preset 0 reads "  1 -
    // " and its name.
    for (int p = 0; p < 128; ++p)
        if (bank_->GetPresetSampleState(bank, p) == 0)
            item(p, CString::Formatted("%3d - %s", p + 1, bank_->GetPresetName(bank, p).c_str()));
}

void Ctl_Soundfont_base::ShowMenu(CVisualOb* widget, int kind, int top) {
    if (!widget) return;
    CMenu menu;
    menu.CreatePopupMenu();
    FillMenu(menu, kind);
    // The chosen item's command is read by this kind.
    SetMenuKind(kind);
    // TrackPopupMenu takes screen coordinates, while top is measured inside the widget.
    const CPoint at = widget->ClientToScreen(CPoint(sf_face_arrow_x, top));
    // Set before the menu opens, since the choice is made while it is up.
    widget->State().menu_target = widget;
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, widget->GetOwnerWnd());
}

void Ctl_Soundfont_base::BrowseForBank() {
    application_services* app = GetApplication();
    fx_file_services* files = app ? app->GetFileServices() : nullptr;
    if (!files) return;
    // Browsing starts at the loaded file, or without one at the file named in the text of slot -1.
    const CString start = loaded_name_.IsEmpty() ? soundfont_value_text::parse(GetSlotText(-1)).file_name : loaded_name_;
    // The answer may come after this module is gone. The callback holds only a weak pointer, which
    // does not prolong alive_, and tests it before it touches any member.
    std::weak_ptr<char> alive = alive_;
    files->BrowseForFile(true, "sf2", start, [this, alive](bool chosen, const CString& path) {
        if (!chosen || alive.expired() || path.IsEmpty()) return;
        // With the default table written out, so that a name holding a
        // comma is read back whole.
        SetSlotText(-1, soundfont_value_text::format(path, soundfont_value_text::defaults(true)));
    });
}

void Ctl_Soundfont_base::PaintFace(CVisualOb* widget, CDC* dc) {
    if (!widget || !dc) return;
    SkinFontSelection font(widget->GetSkin(), dc, "tty");
    // Kept to undo the "[OFF]" and ROM colours, and to derive the triangles' outline and fill.
    const COLORREF colour = dc->GetTextColor();
    if (bank_) {
        const auto& c = table_[static_cast<size_t>(selected_channel_)];
        // Read as a signed byte: a stored 255 becomes -1, and the number drawn below is then 0.
        const int preset = static_cast<int8_t>(c.preset);
        if (IsMultiChannel()) {
            dc->TextOut(0, 0, CString::Formatted("CH %2d", selected_channel_ + 1));
            if (c.enabled) {
                dc->TextOut(40, 0, "[ON ]");
            } else {
                dc->SetTextColor(off_colour);
                dc->TextOut(40, 0, "[OFF]");
                dc->SetTextColor(colour);
            }
        }
        dc->TextOut(0, 12, CString::Formatted("BNK %3d", int(c.bank)));
        const int state = bank_->GetPresetSampleState(c.bank, preset);
        const CString name = state == 1   ? CString("EMPTY")
                             : state == 2 ? CString("ROM SAMPLE NA")
                                          : bank_->GetPresetName(c.bank, preset);
        dc->TextOut(0, 24, CString::Formatted("%d - ", preset + 1) + name);
        if (rom_indicator_) {
            dc->SetTextColor(rom_colour);
            dc->TextOut(50, 12, "ROM SAMPLE");
            dc->SetTextColor(colour);
        }
    } else {
        dc->TextOut(0, 0, "NOT LOADED");
    }
    dc->TextOut(1, 44, "[LOAD]");
    CPen pen(PS_SOLID, 1, colour);
    // Half brightness for each colour byte. The mask clears the bit that the shift carries over
    // from the byte above: 0x00FF00 becomes 0x007F80, then 0x007F00.
    CBrush fill((colour >> 1) & 0x7F7F7F);
    CPen* old_pen = dc->SelectObject(&pen);
    CBrush* old_brush = dc->SelectObject(&fill);
    const int rows = IsMultiChannel() ? 3 : 2;
    for (int row = 0; row < rows; ++row) {
        const int y = FirstRowTop() + row * sf_face_row_height;
        const CPoint corners[3] = {{92, y}, {100, y}, {96, y + 4}};
        dc->Polygon(corners, 3);
    }
    // The old brush and pen go back in before the local ones are destroyed at the end of the
    // function; a device context must not be left holding a deleted object.
    dc->SelectObject(old_brush);
    dc->SelectObject(old_pen);
    font.Restore();
}
