// The monitors' console: the last seven lines it was sent, its one
// command, line feeds, lines too long to show, damaged messages, and the
// lines drawn 12 pixels apart in the skin's console font; the lines of a
// running "Monitor" module.
#include "engine/helpers.h"
#include "engine/my_msg_que_stream.h"
#include "panel/CMyOwnerDrawn.h"
#include "panel_modules/Ctl_tty.h"
#include "tests/panel_modules/panel_module_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace panel_module_test;

namespace {

class Console : public engine_panel_rig {
protected:
    void SetUp() override {
        engine_panel_rig::SetUp();
        tty = add_as<Ctl_tty>("Monitor");
        ASSERT_NE(tty, nullptr);
    }
    // A line as the engine half sends it.
    void send(const CString& text) {
        my_msg_que_output_stream s(engine.app.to_ui, tty->GetHandle(), fourcc("prnt"));
        s.write_string(text);
        ASSERT_TRUE(s.send());
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const CString& l : tty->GetLines()) out.emplace_back(l.c_str());
        return out;
    }
    Ctl_tty* tty = nullptr;
};

} // namespace

TEST_F(Console, TenLinesInOnePumpLeaveTheLastSeven) {
    for (int i = 0; i < 10; ++i) send(CString::Formatted("line %d", i));
    pump();
    EXPECT_EQ(lines(), (std::vector<std::string>{"line 3", "line 4", "line 5", "line 6", "line 7", "line 8",
                                                 "line 9"}));
}

TEST_F(Console, ClearIsItsOneCommandAndLineFeedsGo) {
    for (const char* t : {"one", "two", "<CLS>", "three", "<BEEP>", "<", "fo\nur\n", "\n"}) send(t);
    pump();
    EXPECT_EQ(lines(), (std::vector<std::string>{"three", "four", ""}));
    // The command alone, not a line that starts with it.
    send("<CLS> now");
    pump();
    EXPECT_EQ(lines().size(), 3u);
}

TEST_F(Console, ALongLineIsCutAtACharacterAndADamagedMessageIsDropped) {
    std::string long_line(Ctl_tty::max_line_bytes - 1, 'x');
    long_line += "\xC3\xA9" "and more"; // an e-acute across the cut
    send(long_line.c_str());
    pump();
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0], std::string(Ctl_tty::max_line_bytes - 1, 'x'));

    // A text that claims more units than follow: nothing of it is shown.
    {
        my_msg_que_output_stream s(engine.app.to_ui, tty->GetHandle(), fourcc("prnt"));
        s.write_int(500);
        s.write("ab", 2);
        ASSERT_TRUE(s.send());
    }
    pump();
    EXPECT_EQ(lines().size(), 1u);
    EXPECT_FALSE(engine.app.to_ui.has_unread());
    send("after");
    pump();
    EXPECT_EQ(lines().back(), "after");
}

TEST_F(Console, LinesAreDrawnTwelvePixelsApartInTheConsoleFont) {
    open_panel(240, 160);
    auto* face = find_one<CMyOwnerDrawn>(face_of(tty));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(static_cast<CVisualOb*>(face)->GetClientRect().Size(), CSize(200, 100));
    send("Wide line one");
    send("Line two");
    pump();
    const CBitmap b = snapshot();
    const CRect r = in_window(face);
    // The rows of the window that hold text: green on black.
    std::vector<bool> inked(static_cast<size_t>(r.Height()));
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x) {
            const uint32_t p = b.GetPixel(r.left + x, r.top + y);
            if (p != 0) {
                EXPECT_EQ(p & 0xFF00FFu, 0u) << x << "," << y;
                inked[static_cast<size_t>(y)] = true;
            }
        }
    auto any_in = [&](int from, int to) {
        for (int y = from; y < to; ++y)
            if (inked[static_cast<size_t>(y)]) return true;
        return false;
    };
    EXPECT_TRUE(any_in(0, 12));
    EXPECT_TRUE(any_in(12, 24));
    EXPECT_FALSE(any_in(24, r.Height()));
}

TEST_F(Console, ARunningMonitorPrintsIntoIt) {
    tty->FindPlugByName("Signal in")->SetValueText("2.5");
    tty->FindPlugByName("Print Time")->SetValueText("0.1");
    ASSERT_NE(build(tty), nullptr);
    start();
    run(44100 / 2);
    pump();
    ASSERT_FALSE(lines().empty());
    EXPECT_EQ(lines().front(), "Open");
    EXPECT_NE(lines().back().find("Volts"), std::string::npos) << lines().back();
}
