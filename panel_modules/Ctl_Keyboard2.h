#pragma once
// The document half of "KeyBoard": a small piano keyboard drawn on the
// panel. Mouse presses, drags and the computer keys Z..P (48..76) turn into
// commands 3 (on) and 4 (off) for its engine half (ug_midi_keyboard). The
// "T" box in the top-left corner switches latch mode, in which a key
// toggles instead of sounding while held. The held keys live here only;
// an engine rebuild forgets them.
//
// Ctl_Keyboard is the older keyboard class of early documents: a
// self-drawing control that adds nothing.
//
// UI thread only.

#include "document/CUG.h"
#include "document/hasOwnerDrawn.h"
#include "framework/geometry.h"
#include "panel_modules/Ctl_SelfDrawing.h"

#include <array>
#include <cstdint>

class Ctl_Keyboard2 : public CUG, public hasOwnerDrawn {
    QV_DECLARE_SERIAL(Ctl_Keyboard2)

public:
    static constexpr int first_note = 36;
    static constexpr int latch_box = 10;
    static constexpr int repeat_flag = 0x4000;
    static constexpr CSize face_size{120, 19};

    explicit Ctl_Keyboard2(Module_Info* type = nullptr);

    // Loading only: the module, then the panel rectangle (16 bytes).
    void Serialize(CArchive& ar) override;
    // A new keyboard takes its drawn size.
    void Setup(bool loaded) override;
    // The title, then the widget; the visual keeps its own size (0x20).
    void PopulateVisual(CVisualOb* visual) override;
    CRect GetRect(int view_kind) override;
    // A changed panel rectangle is stored and heard as code 35 (0x80).
    void SetRect(int view_kind, const CRect& r) override;
    // The engine half goes: every held key is forgotten and shown so.
    void ForgetDspObject() override;

    void OnLButtonDown(CVisualOb* widget, unsigned flags, int x, int y) override;
    void OnLButtonUp(CVisualOb* widget, unsigned flags, int x, int y) override;
    void OnMouseMove(CVisualOb* widget, unsigned flags, int x, int y) override;
    void OnKeyDown(CVisualOb* widget, unsigned key, unsigned repeat, unsigned flags) override;
    void OnKeyUp(CVisualOb* widget, unsigned key, unsigned repeat, unsigned flags) override;
    void Paint(CVisualOb* widget, CDC* dc) override;
    // The widget is the panel's key target while it is open.
    void OnWidgetOpened(CVisualOb* widget) override;
    void OnWidgetClosed(CVisualOb* widget) override;
    CSize GetSize() override { return face_size; }

    // The note under a point of a face of that size, 0..127.
    static int NoteAt(int x, int y, CSize face);
    // The note of a computer key (either case), or -1.
    static int NoteOfKey(unsigned key);

    bool IsLatched() const { return latch_ != 0; }
    bool IsHeld(int note) const { return note >= 0 && note < 128 && keys_[static_cast<size_t>(note)] != 0; }
    int CurrentNote() const { return current_note_; }

private:
    // On, or off when latched and held.
    void Press(int note);
    void Release(int note);
    void Send(int32_t command, int note);
    void Repaint() { CDocOb::Notify(NOTIFY_CONTENTS_CHANGED); }

    CRect panel_rect_{0, 0, 10, 10};
    uint8_t latch_ = 0;
    int current_note_ = -1;
    std::array<uint8_t, 128> keys_{};
};

class Ctl_Keyboard : public Ctl_SelfDrawing {
    QV_DECLARE_SERIAL(Ctl_Keyboard)

public:
    explicit Ctl_Keyboard(Module_Info* type = nullptr);
    void OnFeatureChanged(generic_variable*) override {}
};
