#pragma once
// A one-line windowless label in a skin font category: a fixed text, the
// display text of a watched parameter, or a module's title (notice 10).
// A text colour of 0xFFFFFF stands for "the category's colour", taken when
// the label opens. UI thread only.

#include "document/ParamWatcher.h"
#include "framework/gui/gui_types.h"
#include "panel/CPaintObject.h"

#include <cstdint>

class CMyTextLabel : public CPaintObject, public ParamWatcher {
public:
    enum : uint32_t {
        label_transparent = 0x1,
        label_centred = 0x8,
        label_right = 0x10, // the centre bit wins
    };
    static constexpr COLORREF category_colour = 0xFFFFFF;

    CMyTextLabel(const CString& text, const CRect& rect, bool transparent);

    void SetText(const CString& text);
    const CString& GetText() const { return text_; }
    void SetTransparent(bool on);
    void SetCentered(bool on);
    void SetRightAligned(bool on);
    void SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return text_colour_; }
    void SetBackgroundColor(COLORREF c);
    // Callers set it before the label opens; nothing is repainted.
    void SetFontCategory(const CString& name) { category_ = name; }
    const CString& GetFontCategory() const { return category_; }
    uint32_t GetLabelFlags() const { return label_flags_; }

    void OnValueChanged() override;
    void OnNotify(Notifier* notifier, int code, intptr_t datum) override;
    void Open() override;
    void Paint(CDC* dc) override;
    // An empty text measures as one blank: a line's height.
    CSize GetPreferredSize() override;

protected:
    // Bits above the ones here belong to the subclasses.
    void SetLabelFlag(uint32_t bit, bool on) { set_label_flag(bit, on); }

private:
    void set_label_flag(uint32_t bit, bool on);

    uint32_t label_flags_;
    CString text_;
    COLORREF text_colour_ = category_colour;
    COLORREF background_ = 0xFF0000;
    CString category_ = "control_label";
};
