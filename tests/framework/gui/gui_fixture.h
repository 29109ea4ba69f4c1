#pragma once
// Window tests run on a headless display with the pinned fonts; golden
// pictures live beside the tests and are rewritten on purpose only, with
// QV_UPDATE_GOLDEN=1 in the environment.

#include "framework/gui/CWnd.h"
#include "framework/gui/headless_backend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::gui::test {

void use_pinned_fonts();

class gui_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    headless_backend* hl = nullptr;
};

// A window that writes what it hears into a shared log as "name:what".
class probe_wnd : public CWnd {
public:
    probe_wnd(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    bool make(CWnd* parent, const CRect& r, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = 0);
    void note(const std::string& what) { log_->push_back(name_ + ":" + what); }
    const std::string& name() const { return name_; }

protected:
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnLButtonUp(UINT flags, CPoint p) override;
    void OnMouseMove(UINT flags, CPoint p) override;
    bool OnMouseWheel(UINT flags, short delta, CPoint p) override;
    void OnContextMenu(CWnd* w, CPoint p) override;
    void OnSetFocus(CWnd* old) override;
    void OnKillFocus(CWnd* next) override;
    void OnCaptureChanged(CWnd* next) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnTimer(UINT_PTR id) override;
    bool OnCommand(WPARAM w, LPARAM l) override;

public:
    bool wheel_handled = true;
    bool track_moves = false;

private:
    std::string name_;
    std::vector<std::string>* log_;
};

std::string name_of(CWnd* w);

// Compares pixel for pixel with tests/framework/gui/golden/NAME.png.
void expect_golden(const CBitmap& picture, const char* name);

// A PNG file as a picture to compare (empty when it does not read).
CBitmap read_picture(const std::string& path);

// Points at the open menu's item with that id and clicks it; false when no
// menu with that item is open.
bool choose_menu_item(headless_backend* hl, UINT_PTR id);

// A part of the screen as the user would see it.
CBitmap screen_part(headless_backend* hl, const CRect& r);
// A part of a picture (inside it).
CBitmap picture_part(const CBitmap& picture, const CRect& r);

} // namespace qv::gui::test
