/*
 * Draws each kind of control in three states and compares the picture with a golden image. A table
 * pairs a name with a function that builds the control on a host window and returns its windows,
 * marking the one under test. For each pair of control and state the test makes a fresh host, runs
 * that function, applies the state, pumps messages and takes a snapshot. The control's name and
 * the state's name together choose the golden image.
 */
#include "framework/gui/CBitmapButton.h"
#include "framework/gui/CComboBox.h"
#include "framework/gui/CEdit.h"
#include "framework/gui/CSliderCtrl.h"
#include "framework/gui/CSpinButtonCtrl.h"
#include "framework/gui/CStatic.h"
#include "framework/gui/png_codec.h"
#include "framework/gui/window_manager.h"
#include "framework/resources.h"
#include "controls_fixture.h"
#include "gui_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using qv::gui::test::control_host;
using qv::gui::test::gui_test;

namespace {

// A 24 x 20 face: a blue square on grey, its border darker.
const qv::resource_registration& browse_face() {
    // The registration is given a raw pointer into png, so both live until exit; png is built
    // first and therefore destroyed last.
    static std::vector<unsigned char> png;
    static std::unique_ptr<qv::resource_registration> reg;
    if (!reg) {
        qv::gui::rgba_image face;
        face.width = 24;
        face.height = 20;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 24; ++x) {
                // The edge is the outermost ring of pixels; the square covers x 7 to 16 and y 5 to
                // 14, ten pixels each way.
                bool edge = x == 0 || y == 0 || x == 23 || y == 19;
                bool square = x >= 7 && x < 17 && y >= 5 && y < 15;
                face.pixels.push_back(edge ? 0xFF404040u : square ? 0xFFC06020u : 0xFFC0C0C0u);
            }
        qv::gui::encode_png(face, png);
        // The number must match the one passed to LoadBitmaps in the bitmap_button case.
        reg = std::make_unique<qv::resource_registration>("BITMAP", 9931, png.data(), png.size());
    }
    return *reg;
}

enum class state { normal, focused, disabled };
const char* state_name(state s) { return s == state::normal ? "normal" : s == state::focused ? "focused" : "disabled"; }

// Owns the windows a maker built. They are held by pointer, so main stays valid when the vector
// grows or the struct is moved.
struct made {
    std::vector<std::unique_ptr<CWnd>> windows;
    CWnd* main = nullptr; // the one focused or disabled
};

using maker = std::function<made(control_host&)>;

// Makes a T, hands it to m and returns a pointer of its own type for the calls that follow; m
// keeps the ownership.
template <class T>
T* add(made& m) {
    m.windows.push_back(std::make_unique<T>());
    return static_cast<T*>(m.windows.back().get());
}

const std::vector<std::pair<const char*, maker>>& cases() {
    static const std::vector<std::pair<const char*, maker>> table = {
        {"button",
         [](control_host& h) {
             made m;
             auto* b = add<CButton>(m);
             b->Create("Copy ->", WS_VISIBLE | WS_TABSTOP, CRect(8, 8, 88, 32), &h, 1036);
             m.main = b;
             return m;
         }},
        {"bitmap_button",
         [](control_host& h) {
             made m;
             // Called for its side effect: the face has to be registered before LoadBitmaps asks
             // for it.
             browse_face();
             auto* b = add<CBitmapButton>(m);
             b->Create("", WS_VISIBLE | WS_TABSTOP, CRect(8, 8, 10, 10), &h, 1);
             b->LoadBitmaps(9931);
             // The button was created 2 x 2, so it takes its real size here, once the face is
             // loaded.
             b->SizeToContent();
             m.main = b;
             return m;
         }},
        {"edit",
         [](control_host& h) {
             made m;
             auto* e = add<CEdit>(m);
             e->Create(WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, CRect(8, 8, 128, 28), &h, 1);
             e->SetWindowText("Cutoff 440 Hz");
             m.main = e;
             return m;
         }},
        {"edit_multi_line",
         [](control_host& h) {
             made m;
             auto* e = add<CEdit>(m);
             e->Create(WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_READONLY, CRect(8, 8, 128, 52), &h, 1055);
             e->SetWindowText("A patch by\r\nsomeone, with a line that runs on");
             m.main = e;
             return m;
         }},
        {"combo",
         [](control_host& h) {
             made m;
             auto* c = add<CComboBox>(m);
             // The height of 120 includes room for the dropped list; closed, only the field shows.
             c->Create(WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, CRect(8, 8, 108, 128), &h, 33);
             for (const char* s : {"Patt Mode", "Song Mode"}) c->AddString(s);
             c->SetCurSel(1);
             m.main = c;
             return m;
         }},
        {"slider",
         [](control_host& h) {
             made m;
             auto* s = add<CSliderCtrl>(m);
             s->Create(WS_VISIBLE | WS_CLIPSIBLINGS | TBS_VERT | TBS_AUTOTICKS, CRect(8, 4, 38, 60), &h, 33);
             s->SetTicFreq(10);
             s->SetRange(0, 100);
             s->SetPos(75);
             m.main = s;
             return m;
         }},
        {"spin",
         [](control_host& h) {
             made m;
             auto* e = add<CEdit>(m);
             e->Create(WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, CRect(8, 8, 58, 28), &h, 1037);
             auto* s = add<CSpinButtonCtrl>(m);
             s->Create(WS_VISIBLE | UDS_SETBUDDYINT | UDS_ARROWKEYS, CRect(58, 8, 74, 28), &h, 1031);
             // With UDS_SETBUDDYINT the spin writes its number into the edit, so the buddy is set
             // before the position. The range comes before it too, as SetPos32 holds the value
             // within it.
             s->SetBuddy(e);
             s->SetRange32(0, 5000);
             s->SetPos32(1000);
             // The spin takes the focus in the focused state, not its edit.
             m.main = s;
             return m;
         }},
        {"static",
         [](control_host& h) {
             made m;
             auto* s = add<CStatic>(m);
             s->Create("To Pattern Range", WS_VISIBLE, CRect(8, 8, 128, 28), &h);
             m.main = s;
             return m;
         }},
    };
    return table;
}

} // namespace

TEST_F(gui_test, ControlsInEachStateMatchTheirSnapshots) {
    for (const auto& [name, make] : cases()) {
        for (state s : {state::normal, state::focused, state::disabled}) {
            std::string golden = std::string("control_") + name + "_" + state_name(s);
            SCOPED_TRACE(golden);
            control_host host;
            // The 136 x 64 host has room for the slider, which ends at y 60, and for the widest
            // controls, which end at x 128.
            ASSERT_TRUE(host.make(CRect(20, 20, 156, 84)));
            // Declared after host, so the controls are destroyed before their parent.
            made m = make(host);
            ASSERT_NE(m.main, nullptr);
            // The makers don't check what Create returns; a failure shows here.
            ASSERT_NE(m.main->GetSafeHwnd(), 0u);
            if (s == state::focused) m.main->SetFocus();
            // Disables the whole case, so a buddy edit is greyed along with its spin.
            if (s == state::disabled)
                for (auto& w : m.windows) w->EnableWindow(false);
            // Lets pending messages run, so that the snapshot shows the state just set.
            qv::gui::pump();
            qv::gui::test::expect_golden(qv::gui::snapshot(host.GetSafeHwnd()), golden.c_str());
        }
    }
}
