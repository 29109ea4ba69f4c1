/*
 * Turns mouse and computer keys into key-down and key-up commands for the engine half and draws
 * which keys are held. Input is first mapped to a note by NoteAt or NoteOfKey; Press and Release
 * then update keys_ and pass the command on through Send, which also asks for a repaint. keys_ is
 * what Paint shows, while current_note_ tracks the key under a mouse drag. Latch mode changes
 * Press into a toggle and keeps the input handlers from releasing keys.
 */
#include "panel_modules/Ctl_Keyboard2.h"

#include "document/CVisualOb.h"
#include "engine/ug_base.h"
#include "framework/CArchive.h"
#include "framework/gui/CDC.h"
#include "framework/gui/CWnd.h"
#include "framework/gui/gdi_objects.h"
#include "framework/gui/window_constants.h"
#include "modules/midi/ug_midi_keyboard.h"
#include "panel/SkinFontSelection.h"

QV_IMPLEMENT_SERIAL(Ctl_Keyboard2, CUG, 1)
QV_IMPLEMENT_SERIAL(Ctl_Keyboard, Ctl_SelfDrawing, 1)

namespace {

// Semitones above C of the white keys, and of the black keys by their
// place among seven (0 and 3 are the gaps).
constexpr int keyboard_white_steps[7] = {0, 2, 4, 5, 7, 9, 11};
// The -1 entries are placeholders for the gaps; Paint skips those places before it looks up a
// step.
constexpr int keyboard_black_steps[7] = {-1, 1, 3, -1, 6, 8, 10};

// The drawn face of 120 pixels gives keys 6 wide. NoteAt and Paint both use this, so clicks match
// the picture.
int keyboard_key_width(int face_width) { return face_width / 50 + 4; }

} // namespace

Ctl_Keyboard2::Ctl_Keyboard2(Module_Info* type) : CUG(type), hasOwnerDrawn(static_cast<CDocOb*>(this), true) {}

void Ctl_Keyboard2::Serialize(CArchive& ar) {
    CUG::Serialize(ar);
    ar >> panel_rect_.left >> panel_rect_.top >> panel_rect_.right >> panel_rect_.bottom;
}

void Ctl_Keyboard2::Setup(bool loaded) {
    CUG::Setup(loaded);
    // A loaded keyboard keeps the rectangle that Serialize read.
    if (!loaded) SizeDocOb(this);
}

void Ctl_Keyboard2::PopulateVisual(CVisualOb* visual) {
    CUG::PopulateVisual(visual);
    CreateWidget(visual);
    if (visual) visual->SetFlags(VF_KEEPS_OWN_SIZE, true);
}

CRect Ctl_Keyboard2::GetRect(int view_kind) {
    return view_kind == VIEW_PANEL ? panel_rect_ : CUG::GetRect(view_kind);
}

void Ctl_Keyboard2::SetRect(int view_kind, const CRect& r) {
    if (view_kind != VIEW_PANEL) {
        CUG::SetRect(view_kind, r);
        return;
    }
    // An unchanged rectangle tells nobody, so watchers hear of real moves only.
    if (r == panel_rect_) return;
    panel_rect_ = r;
    Notify(NOTIFY_MOVED, VIEW_PANEL);
}

void Ctl_Keyboard2::ForgetDspObject() {
    // The keys are cleared directly rather than through Release, so no key-up commands are queued
    // to an engine half that is going away.
    keys_.fill(0);
    current_note_ = -1;
    Repaint();
    CUG::ForgetDspObject();
}

// --- notes ----------------------------------------------------------------------------

int Ctl_Keyboard2::NoteAt(int x, int y, CSize face) {
    const int w = keyboard_key_width(face.cx);
    // Slots count half steps of the key pattern: even ones are white keys, odd ones the places
    // between them. With keys 6 wide, x = 13 in the lower half gives slot 4.
    int pos = (x / w) * 2;
    if (y < face.cy / 2) {
        // Black keys straddle the white borders, hence the shift by half a key. At width 6, x = 13
        // gives slot 3, note 39; x = 18 gives slot 5, the gap between E and F, so the white slot 6
        // stays.
        const int bpos = ((x + w / 2) / w) * 2 - 1;
        if (bpos % 14 != 5) pos = bpos;
    }
    // Slots above 4 move down by one because E and F have no black key between them: slot 6
    // becomes semitone 5, note 41. The next line likewise brings slot 13, between B and C, back to
    // 11.
    const int d = pos % 14 - (pos % 14 > 4 ? 1 : 0);
    const int note = d + (pos / 14) * 12 - (d > 11 ? 1 : 0) + first_note;
    return note <= 0 ? 0 : note > 127 ? 127 : note;
}

int Ctl_Keyboard2::NoteOfKey(unsigned key) {
    // The lower letter row starts at note 48 and the upper one at 60, with the black keys on the
    // row above each.
    switch (key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key) {
    case 'Z': return 48;
    case 'S': return 49;
    case 'X': return 50;
    case 'D': return 51;
    case 'C': return 52;
    case 'V': return 53;
    case 'G': return 54;
    case 'B': return 55;
    case 'H': return 56;
    case 'N': return 57;
    case 'J': return 58;
    case 'M': return 59;
    case 'Q': return 60;
    case '2': return 61;
    case 'W': return 62;
    case '3': return 63;
    case 'E': return 64;
    case 'R': return 65;
    case '5': return 66;
    case 'T': return 67;
    case '6': return 68;
    case 'Y': return 69;
    case '7': return 70;
    case 'U': return 71;
    case 'I': return 72;
    case '9': return 73;
    case 'O': return 74;
    case '0': return 75;
    case 'P': return 76;
    default: return -1;
    }
}

void Ctl_Keyboard2::Send(int32_t command, int note) {
    if (ug_base* dsp = GetDspObject()) dsp->queue_command(command, note);
    Repaint();
}

void Ctl_Keyboard2::Press(int note) {
    // Without an engine half nothing sounds, so nothing is held.
    if (!GetDspObject() || note < 0 || note > 127) return;
    uint8_t& state = keys_[static_cast<size_t>(note)];
    // In latch mode a second press of a held key lets it go.
    if (latch_ && state) {
        state = 0;
        current_note_ = -1;
        Send(ug_midi_keyboard::CMD_KEY_UP, note);
        return;
    }
    current_note_ = note;
    // Set before Send, whose repaint shows keys_.
    state = 1;
    Send(ug_midi_keyboard::CMD_KEY_DOWN, note);
}

void Ctl_Keyboard2::Release(int note) {
    // Ignoring keys that are not held lets callers pass -1 or release a whole range without
    // sending stray key-ups.
    if (note < 0 || note > 127 || !keys_[static_cast<size_t>(note)]) return;
    keys_[static_cast<size_t>(note)] = 0;
    Send(ug_midi_keyboard::CMD_KEY_UP, note);
}

// --- mouse and keys -------------------------------------------------------------------

void Ctl_Keyboard2::OnLButtonDown(CVisualOb* widget, unsigned, int x, int y) {
    if (!widget) return;
    // Of several keyboards the one clicked last plays the keys.
    widget->SetKeyTarget(widget);
    // Only a press outside the box takes the capture, which OnMouseMove requires before it plays
    // anything.
    if (x > latch_box || y > latch_box) {
        widget->SetCapture();
        Press(NoteAt(x, y, widget->GetClientRect().Size()));
    } else {
        latch_ = latch_ ? 0 : 1;
        // Leaving latch mode lets go of every key still held, since no later key-up would do it.
        if (!latch_)
            for (int n = 0; n < 128; ++n) Release(n);
    }
    Repaint();
}

void Ctl_Keyboard2::OnMouseMove(CVisualOb* widget, unsigned, int x, int y) {
    if (!widget || widget->GetCapture() != widget) return;
    const int note = NoteAt(x, y, widget->GetClientRect().Size());
    // Without this, each small move within one key would press it again, and in latch mode toggle
    // it.
    if (note == current_note_) return;
    const int previous = current_note_;
    Press(note);
    Repaint();
    // The new note starts before the old one ends, so the two overlap during a drag.
    if (!latch_) Release(previous);
    // Press may have set this to -1 after a latched toggle, or left it alone without an engine
    // half. Storing the note again keeps the next move on the same key from toggling it back.
    current_note_ = note;
}

void Ctl_Keyboard2::OnLButtonUp(CVisualOb*, unsigned, int, int) {
    if (!latch_) Release(current_note_);
    current_note_ = -1;
}

void Ctl_Keyboard2::OnKeyDown(CVisualOb*, unsigned key, unsigned, unsigned flags) {
    // Auto-repeat is dropped, as a latched key would otherwise flip on and off while held down.
    // Shift and Control combinations play nothing.
    if (GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || (flags & repeat_flag)) return;
    const int note = NoteOfKey(key);
    if (note >= 0) Press(note);
}

void Ctl_Keyboard2::OnKeyUp(CVisualOb*, unsigned key, unsigned, unsigned) {
    if (GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0) return;
    if (!latch_) Release(NoteOfKey(key));
}

void Ctl_Keyboard2::OnWidgetOpened(CVisualOb* widget) {
    // The panel's keys play the keyboard from the start, whatever holds the focus.
    if (widget) widget->SetKeyTarget(widget);
}

void Ctl_Keyboard2::OnWidgetClosed(CVisualOb* widget) {
    // Another keyboard may have become the key target since; it must not lose the keys when this
    // one closes.
    if (widget && widget->State().key_target == widget) widget->SetKeyTarget(nullptr);
}

// --- face -----------------------------------------------------------------------------

void Ctl_Keyboard2::Paint(CVisualOb* widget, CDC* dc) {
    if (!widget || !dc) return;
    const CRect face = widget->GetClientRect();
    const int W = face.Width(), H = face.Height();
    const int w = keyboard_key_width(W);
    constexpr COLORREF held = RGB(255, 0, 0);
    dc->FillSolidRect(CRect(0, 0, W, H), RGB(255, 255, 255));
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* old_pen = dc->SelectObject(&black);
    for (int i = 0, x = 0; x < W; ++i, x += w) {
        dc->MoveTo(x, 0);
        dc->LineTo(x, H);
        // The tenth white key, i = 9, is 36 + 12 + 4 = 52. The fill comes after the line and
        // covers the key's left border.
        if (IsHeld(first_note + (i / 7) * 12 + keyboard_white_steps[i % 7]))
            dc->FillSolidRect(CRect(x, 0, x + w, H), held);
    }
    dc->SelectObject(old_pen);
    // At width 6 a black key is 4 wide and the first spans x = 4 to 8, across the border at 6. The
    // black keys are drawn after the white ones so that they lie on top.
    const int b = (2 * w) / 3;
    for (int p = 1, x = b; x < W; ++p, x += w) {
        if (p % 7 == 0 || p % 7 == 3) continue;
        const int note = first_note + (p / 7) * 12 + keyboard_black_steps[p % 7];
        dc->FillSolidRect(CRect(x, 0, x + b, H / 2), IsHeld(note) ? held : RGB(0, 0, 0));
    }
    SkinFontSelection font(widget->GetSkin(), dc, "tty");
    // The opaque white ground keeps the letter readable over a black or held key.
    dc->SetBkMode(OPAQUE);
    dc->SetBkColor(RGB(255, 255, 255));
    dc->SetTextColor(latch_ ? RGB(0, 240, 0) : RGB(100, 100, 100));
    dc->TextOut(0, 0, "T");
    font.Restore();
}

Ctl_Keyboard::Ctl_Keyboard(Module_Info* type) : Ctl_SelfDrawing(type) {
    SetDataType(SLOT_INT);
}
