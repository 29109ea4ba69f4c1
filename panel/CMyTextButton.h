#pragma once
// A text label that acts as a button: a press writes 1 to its watched
// parameter and its menu mapper, a release 0; its text shows the on colour
// while the parameter is above one half, else the off colour (either as
// 0xFFFFFF: the skin's colour of the font category). A toggle button's
// press flips the parameter instead (1 from 0, else 0) and its release
// writes nothing.
// Owns its menu mapper, whose menus open at the button. UI thread only.

#include "panel/CMyTextLabel.h"

#include <memory>

class control_mapper_bmc_menu;

class CMyTextButton : public CMyTextLabel {
public:
    CMyTextButton(const CString& text, const CRect& rect, COLORREF on, COLORREF off, control_mapper_bmc_menu* mapper);
    ~CMyTextButton() override;

    // Set by the creator after construction.
    bool toggle = false;

    void OnValueChanged() override;
    bool AcceptsMouse() override { return true; }
    void OnCommand(int id, int x, int y) override;
    void OnPaintLButtonDown(unsigned flags, int x, int y) override;
    void OnPaintLButtonUp(unsigned flags, int x, int y) override;
    void OnPaintKeyDown(unsigned key, unsigned repeat, unsigned flags) override;
    void OnPaintKeyUp(unsigned key, unsigned repeat, unsigned flags) override;

    control_mapper_bmc_menu* GetMapper() const { return mapper_.get(); }

private:
    void press();
    void release();
    void write(float position);

    COLORREF off_, on_;
    std::unique_ptr<control_mapper_bmc_menu> mapper_;
};
