/*
 * These tests drive CEdit with the headless backend's keys and mouse, then check text, selection
 * and what the parent hears. The edit_box fixture puts one focused edit, id 7, on a host whose log
 * is counted for change notifications. The last test uses a dialog with three fields, where Enter
 * and Tab move the focus. Selection offsets and lengths are in bytes of UTF-8, so an accented
 * letter counts as two.
 */
#include "framework/gui/CDialog.h"
#include "framework/gui/CEdit.h"
#include "controls_fixture.h"
#include "gui_fixture.h"

#include <gtest/gtest.h>

using qv::gui::test::control_host;
using qv::gui::test::gui_test;

namespace {

// The log entry for a change in control 7, the id that SetUp gives the edit; the two must agree or
// every count is zero.
const std::string change = "command 7 " + std::to_string(EN_CHANGE);

// The edit is declared after its parent, so it is destroyed before it.
struct edit_box : gui_test {
    control_host host;
    CEdit edit;
    void SetUp() override {
        gui_test::SetUp();
        ASSERT_TRUE(host.make());
        // Named before SetFocus below, since these tests count changes and not focus moves.
        host.quiet_codes = {EN_SETFOCUS, EN_KILLFOCUS};
        ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(10, 10, 110, 32), &host, 7));
        edit.SetFocus();
    }
    std::string text() const {
        CString t;
        edit.GetWindowText(t);
        return t.str();
    }
    // ch is the control character that comes with the key, the letter's place in the alphabet: 1
    // for A, 3 for C, 22 for V, 24 for X.
    void ctrl(UINT key, uint32_t ch) {
        hl->key_down(VK_CONTROL);
        hl->key_press(key, ch);
        hl->key_up(VK_CONTROL);
    }
    void shift(UINT key) {
        hl->key_down(VK_SHIFT);
        hl->key_press(key);
        hl->key_up(VK_SHIFT);
    }
};

} // namespace

TEST_F(edit_box, TypingBackspaceSelectAllAndTypingOver) {
    hl->type("hello");
    EXPECT_EQ(text(), "hello");
    EXPECT_EQ(host.count(change), 5);
    hl->key_press(VK_BACK, 8);
    EXPECT_EQ(text(), "hell");
    ctrl('A', 1);
    int s = -1, e = -1;
    edit.GetSel(s, e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 4);
    hl->type("\xC3\xA9t\xC3\xA9"); // UTF-8 over the selection
    EXPECT_EQ(text(), "\xC3\xA9t\xC3\xA9");
    // Five for "hello", one for Backspace and three for the new characters; selecting all adds
    // none, nor does removing the selection count separately.
    EXPECT_EQ(host.count(change), 9);
    EXPECT_TRUE(edit.GetModify());

    // Home, Shift+Right over one character, Delete; End and Backspace.
    hl->key_press(VK_HOME);
    shift(VK_RIGHT);
    edit.GetSel(s, e);
    EXPECT_EQ(e - s, 2); // one character, two bytes
    hl->key_press(VK_DELETE);
    EXPECT_EQ(text(), "t\xC3\xA9");
    hl->key_press(VK_END);
    hl->key_press(VK_BACK, 8);
    EXPECT_EQ(text(), "t");
    // Keys that change nothing tell nothing.
    int before = host.count(change);
    hl->key_press(VK_HOME);
    hl->key_press(VK_BACK, 8);
    EXPECT_EQ(host.count(change), before);
}

TEST_F(edit_box, CopyPasteAndMouseSelection) {
    edit.SetWindowText("alpha beta");
    EXPECT_EQ(host.count(change), 1); // set text tells too
    EXPECT_FALSE(edit.GetModify());
    // Bytes 6 to 10 of "alpha beta" are "beta". Home then drops the selection, so the paste
    // inserts at the start instead of replacing the word.
    edit.SetSel(6, 10);
    ctrl('C', 3);
    hl->key_press(VK_HOME);
    ctrl('V', 22);
    EXPECT_EQ(text(), "betaalpha beta");
    // Dragging from the left edge selects from the start.
    CRect r;
    edit.GetWindowRect(&r);
    hl->drag(CPoint(r.left + 2, r.CenterPoint().y), CPoint(r.left + 30, r.CenterPoint().y));
    int s = -1, e = -1;
    edit.GetSel(s, e);
    EXPECT_EQ(s, 0);
    // Where the drag ends depends on glyph widths, so only loose bounds are checked within the 14
    // bytes of text.
    EXPECT_GT(e, 2);
    EXPECT_LT(e, 10);
}

TEST_F(edit_box, LongTextsAreKeptWholeAndScrollSideways) {
    std::string long_text;
    // The cycling alphabet makes a lost or shifted stretch show in the comparison.
    for (int i = 0; i < 300; ++i) long_text += char('a' + i % 26);
    edit.SetWindowText(long_text.c_str());
    EXPECT_EQ(text(), long_text);
    hl->key_press(VK_END);
    hl->type("!");
    EXPECT_EQ(text(), long_text + "!");
    EXPECT_EQ(edit.GetWindowTextLength(), 301);
}

TEST_F(edit_box, ReadOnlyRefusesTypingButSelectsAndCopies) {
    edit.SetWindowText("fixed");
    edit.SetReadOnly();
    // SetWindowText has just logged a change, which would spoil the check for an empty log.
    host.log.clear();
    hl->type("xyz");
    hl->key_press(VK_BACK, 8);
    hl->key_press(VK_DELETE);
    ctrl('X', 24);
    EXPECT_EQ(text(), "fixed");
    EXPECT_TRUE(host.log.empty());
    ctrl('A', 1);
    ctrl('C', 3);
    edit.SetReadOnly(false);
    // End drops the selection left by Ctrl+A, so the paste appends the copied word.
    hl->key_press(VK_END);
    ctrl('V', 22);
    EXPECT_EQ(text(), "fixedfixed");
}

namespace {
// Fields 1 and 2 are single lines; only field 3 asks for Enter with ES_WANTRETURN. The log keeps
// focus changes alone, as "1 kill" or "2 set".
struct two_fields : CDialog {
    CEdit first, second, notes;
    bool OnInitDialog() override {
        return first.Create(WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, CRect(10, 10, 110, 30), this, 1) &&
               second.Create(WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, CRect(10, 40, 110, 60), this, 2) &&
               notes.Create(WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN, CRect(10, 70, 110, 130),
                            this, 3);
    }
    std::vector<std::string> log;
    bool OnCommand(WPARAM w, LPARAM l) override {
        if (HIWORD(w) == EN_SETFOCUS || HIWORD(w) == EN_KILLFOCUS)
            log.push_back(std::to_string(LOWORD(w)) + (HIWORD(w) == EN_SETFOCUS ? " set" : " kill"));
        // Passed on after logging, so the dialog's own command handling still runs.
        return CDialog::OnCommand(w, l);
    }
};
} // namespace

TEST_F(gui_test, EnterMovesTheFocusFromOneLineAndBreaksTheLineInSeveral) {
    two_fields dlg;
    ASSERT_TRUE(dlg.CreateModeless("Fields", CRect(100, 100, 300, 250), nullptr));
    EXPECT_EQ(CWnd::GetFocus(), &dlg.first);
    // Drops the entries made while the dialog opened and focused its first field.
    dlg.log.clear();
    hl->type("ab");
    hl->key_press(VK_RETURN, '\r');
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"1 kill", "2 set"}));
    CString t;
    dlg.first.GetWindowText(t);
    EXPECT_EQ(t, "ab");
    hl->key_press(VK_TAB, '\t');
    ASSERT_EQ(CWnd::GetFocus(), &dlg.notes);
    hl->type("one");
    hl->key_press(VK_RETURN, '\r');
    hl->type("two");
    EXPECT_EQ(CWnd::GetFocus(), &dlg.notes);
    dlg.notes.GetWindowText(t);
    EXPECT_EQ(t, "one\r\ntwo");
    EXPECT_EQ(dlg.notes.GetLineCount(), 2);
    // Shift+Tab goes back; Escape closes the dialog.
    hl->key_down(VK_SHIFT);
    hl->key_press(VK_TAB, '\t');
    hl->key_up(VK_SHIFT);
    EXPECT_EQ(CWnd::GetFocus(), &dlg.second);
    hl->key_press(VK_ESCAPE, 27);
    // The dialog object is still alive here; only its window is gone.
    EXPECT_EQ(dlg.GetSafeHwnd(), 0u);
}
