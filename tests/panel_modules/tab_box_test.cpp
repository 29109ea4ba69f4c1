// The tab box: pages from "Page Names", the members of the page shown and
// nowhere else, a list entry wired to "Page" switching pages, the members
// kept in place when the box goes, controls dropped in and dragged out, a
// tab box refused inside another, and stored member lists that name the
// box itself, each other, or what is no document object.
#include "document/CPlug2.h"
#include "engine/helpers.h"
#include "framework/gui/window_manager.h"
#include "framework/message_box.h"
#include "panel/CMyListEntry.h"
#include "panel/control_frame2.h"
#include "panel_modules/CTabBox.h"
#include "panel_modules/CTabBoxWnd.h"
#include "tests/panel_modules/panel_module_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace panel_module_test;

namespace {

// Loads a small patch from JSON, opens it in a panel window and compares the box's member list
// with what the windows really contain. A test calls open_box first, which fills tabs and
// tab_window; it then changes the page, names, titles or positions and looks at the titles inside
// the box and around it. Member rectangles are stored relative to the box, so with the box at (20,
// 20) moving in or out shifts a position by 20 each way. Window changes are looked at after a pump
// where they are not immediate, and tab_window has to be found again once the box's window is
// rebuilt.
class TabBox : public panel_rig {
protected:
    // A box at (20, 20, 200, 120) holding "One" (page 0, at 10, 10) and
    // "Two" (page 1, at 60, 10), and "Loose" and a second box on the panel
    // beside it; a list entry wired to its "Page".
    void open_box() {
        // Each entry of "members" pairs an id with a page counted from 0. The wire runs from the
        // list entry to the box, which is how the list gets the page names as its entries.
        load(R"({"patch": {"modules": [{"type": "Container", "title": "Panel", "modules": [
            {"id": "one", "type": "Image", "title": "One", "values": {"Filename": "knob_med"},
             "panel_rect": [10, 10, 26, 26]},
            {"id": "two", "type": "Image", "title": "Two", "values": {"Filename": "knob_med"},
             "panel_rect": [60, 10, 76, 26]},
            {"id": "pages", "type": "Paged Group", "title": "Pages", "panel_rect": [20, 20, 200, 120],
             "members": [["one", 0], ["two", 1]]},
            {"type": "Image", "title": "Loose", "values": {"Filename": "knob_med"}, "panel_rect": [30, 130, 46, 146]},
            {"type": "Paged Group", "title": "Other", "panel_rect": [210, 130, 250, 150]},
            {"id": "choice", "type": "List Entry2", "title": "Choice", "panel_rect": [210, 20, 280, 40]}],
            "wires": [{"from": ["choice", "List"], "to": ["pages", "Page"]}]}]}})");
        tabs = dynamic_cast<CTabBox*>(module_titled("Pages"));
        ASSERT_NE(tabs, nullptr);
        // The windows exist only after this call, so the box's window is looked up afterwards. At
        // 300 by 170 the panel has room for the rightmost control, which ends at 280, and the
        // lowest, which ends at 150.
        open_panel(300, 170);
        tab_window = find_one<CTabBoxWnd>(face_of(tabs));
        ASSERT_NE(tab_window, nullptr);
    }
    // The titles of the modules shown inside the box's window, and on the
    // panel around it.
    std::vector<std::string> inside() { return titles_of(tab_window); }
    // The first child of the window is the panel's view. Without one the list is empty, so a test
    // fails on its comparison and not on a null view.
    std::vector<std::string> around() { return window.children.empty() ? std::vector<std::string>() : titles_of(window.children.front()); }
    // Lists the children of the view itself: a control inside the box does not turn up in the
    // panel's list. Children without a document object are skipped.
    static std::vector<std::string> titles_of(CVisualOb* v) {
        std::vector<std::string> out;
        std::unique_ptr<it_visual_ob> it(v->CreateChildIterator());
        for (it->First(); !it->IsDone(); it->Next())
            if (CDocOb* d = it->CurrentItem()->GetDocOb()) out.emplace_back(d->GetTitle().c_str());
        return out;
    }
    static bool has(const std::vector<std::string>& list, const char* title) {
        return std::find(list.begin(), list.end(), title) != list.end();
    }
    // As the wired list entry would.
    void set_page(int page) {
        // Page is feature 0 of the box. Its variable is written as text, and the pump lets the
        // window catch up before a test looks at it.
        feature_description d;
        ASSERT_TRUE(tabs->GetFeature(0, d));
        set_feature_value_text(d.variable, int_to_text(page));
        qv::gui::pump();
    }
    // Returns the first child with this title, or null. The view stays with its parent; only the
    // iterator is freed here.
    CVisualOb* visual_in(CVisualOb* parent, const char* title) {
        std::unique_ptr<it_visual_ob> it(parent->CreateChildIterator());
        for (it->First(); !it->IsDone(); it->Next())
            if (CDocOb* d = it->CurrentItem()->GetDocOb(); d && d->GetTitle() == title) return it->CurrentItem();
        return nullptr;
    }
    CTabBox* tabs = nullptr;
    CTabBoxWnd* tab_window = nullptr;
};

} // namespace

TEST_F(TabBox, PageNamesMakeThePagesAndMembersMoveToTheLastOne) {
    open_box();
    EXPECT_EQ(tabs->GetPageNames(), (std::vector<CString>{"Page 1", "Page 2"}));
    // Starting on the last page makes the shorter name lists below push both the current page and
    // a member back.
    set_page(1);
    const struct {
        const char* names;
        std::vector<CString> pages;
        int page;
        std::vector<int> member_pages;
    } cases[] = {
        {"A,B,C", {"A", "B", "C"}, 1, {0, 1}},
        {"Solo", {"Solo"}, 0, {0, 0}},
        {"", {""}, 0, {0, 0}},
    };
    // The cases run in turn on the same box. "A,B,C" keeps page 1 and the member pages 0 and 1;
    // "Solo" leaves page 0 alone, so all of them become 0. An empty text still makes one page,
    // with an empty name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        tabs->FindPlugByName("Page Names")->SetValueText(c.names);
        qv::gui::pump();
        EXPECT_EQ(tabs->GetPageNames(), c.pages);
        EXPECT_EQ(tabs->GetPage(), c.page);
        std::vector<int> pages;
        for (const CTabBox::member& m : tabs->GetMembers()) pages.push_back(m.page);
        EXPECT_EQ(pages, c.member_pages);
    }
    // The rebuilt window shows both members, now on the one page.
    tab_window = find_one<CTabBoxWnd>(face_of(tabs));
    ASSERT_NE(tab_window, nullptr);
    EXPECT_EQ(inside(), (std::vector<std::string>{"One", "Two"}));
}

TEST_F(TabBox, APageShowsItsMembersAloneAndAWiredListEntrySwitchesPages) {
    open_box();
    EXPECT_EQ(inside(), std::vector<std::string>{"One"});
    EXPECT_FALSE(has(around(), "One"));
    EXPECT_FALSE(has(around(), "Two")) << "members of other pages show nowhere";
    EXPECT_TRUE(has(around(), "Loose"));
    CVisualOb* one = visual_in(tab_window, "One");
    ASSERT_NE(one, nullptr);
    // The box starts at 20 and the member at 10 inside it, so its corner is at 20 + 10 = 30 in the
    // window both ways.
    EXPECT_EQ(in_window(one).TopLeft(), CPoint(30, 30)) << "placed relative to the box";

    auto* list = find_one<CMyListEntry>(face_of(module_titled("Choice")));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetEntryText(), "Page 1") << "the pages are the list's entries";
    // Writing the list's value stands for a user's choice: it travels over the wire to Page, and
    // the box then swaps the members shown.
    list->List().SetValue(1);
    qv::gui::pump();
    EXPECT_EQ(tabs->GetPage(), 1);
    EXPECT_EQ(inside(), std::vector<std::string>{"Two"});
    EXPECT_EQ(list->GetEntryText(), "Page 2");
    // Page -1 shows all members together. It also keeps "One", which is on page 0, in view for the
    // retitling below.
    set_page(-1);
    EXPECT_EQ(inside(), (std::vector<std::string>{"One", "Two"})) << "every page";
    EXPECT_FALSE(has(around(), "One"));
    // Re-titled, a member is made afresh in its page alone.
    module_titled("One")->SetTitle("Uno");
    qv::gui::pump();
    EXPECT_TRUE(has(inside(), "Uno"));
    EXPECT_FALSE(has(around(), "Uno"));
}

TEST_F(TabBox, DeletingTheBoxLeavesItsMembersWhereTheyWereOnTheScreen) {
    open_box();
    // On page 1 "One" is hidden when the box is deleted, so the test covers a member that has no
    // window at that moment as well as one that has.
    set_page(1);
    tabs->Delete();
    qv::gui::pump();
    EXPECT_EQ(module_titled("Pages"), nullptr);
    for (const char* title : {"One", "Two"}) {
        SCOPED_TRACE(title);
        CVisualOb* v = visual_in(window.children.front(), title);
        ASSERT_NE(v, nullptr) << "back on the panel";
        EXPECT_EQ(module_titled(title)->GetRect(VIEW_PANEL).top, 30);
    }
    // The box's corner is added back: 20 + 10 = 30 for "One" and 20 + 60 = 80 for "Two".
    EXPECT_EQ(module_titled("One")->GetRect(VIEW_PANEL).left, 30);
    EXPECT_EQ(module_titled("Two")->GetRect(VIEW_PANEL).left, 80);
}

TEST_F(TabBox, ControlsDropInAndDragOutKeepingTheirPlaceButATabBoxIsRefused) {
    open_box();
    CVisualOb* view = window.children.front();
    CUG* loose = module_titled("Loose");
    // Moved over the box and dropped there.
    loose->SetRect(VIEW_PANEL, CRect(150, 60, 166, 76));
    // The drop acts on the selection, so the control has to be selected first.
    loose->SetSelected(true, false);
    view->DropAt(CPoint(100, 100));
    EXPECT_TRUE(tabs->IsMember(loose));
    // The new member is appended and joins the page on show, which is 0 here.
    EXPECT_EQ(tabs->GetMembers().back().page, 0);
    EXPECT_EQ(loose->GetRect(VIEW_PANEL), CRect(130, 40, 146, 56)) << "relative to the box";
    ASSERT_NE(visual_in(tab_window, "Loose"), nullptr);
    EXPECT_EQ(in_window(visual_in(tab_window, "Loose")).TopLeft(), CPoint(150, 60));
    EXPECT_FALSE(has(around(), "Loose"));

    // Dragged out: back on the panel, no member.
    tab_window->DropAt(CPoint(-5, 50));
    EXPECT_FALSE(tabs->IsMember(loose));
    EXPECT_EQ(loose->GetRect(VIEW_PANEL), CRect(150, 60, 166, 76));
    EXPECT_TRUE(has(around(), "Loose"));
    EXPECT_FALSE(has(inside(), "Loose"));
    // Without this the next drop on the box would take "Loose" in again beside "Other".
    loose->SetSelected(false, false);

    // Another tab box over it is refused with a message.
    CUG* other = module_titled("Other");
    other->SetRect(VIEW_PANEL, CRect(150, 60, 190, 80));
    other->SetSelected(true, false);
    qv::scoped_capture boxes;
    view->DropAt(CPoint(100, 100));
    ASSERT_EQ(boxes.sink.count(), 1u);
    EXPECT_EQ(boxes.sink.last_text(), "A Paged Group cannot be placed inside another Paged Group.");
    EXPECT_EQ(boxes.sink.at(0).flags & qv::MB_ICONERROR, unsigned(qv::MB_ICONERROR));
    EXPECT_FALSE(tabs->IsMember(other));
    EXPECT_TRUE(has(around(), "Other"));
}

TEST_F(TabBox, AMemberDeletedOnItsOwnLeavesTheList) {
    open_box();
    module_titled("One")->Delete();
    qv::gui::pump();
    ASSERT_EQ(tabs->GetMembers().size(), 1u);
    EXPECT_EQ(tabs->GetMembers()[0].object, module_titled("Two"));
    // The box stays on page 0, which has no members now; "Two" is on page 1 and is not brought
    // forward.
    EXPECT_TRUE(inside().empty());
}

TEST_F(TabBox, StoredMemberListsLoadWithoutTheBoxItselfALoopOrWhatIsNoDocumentObject) {
    // "a" lists itself, "b" (which lists "a"), a plug, "k" on a page that
    // is not there and "k" again.
    const char* object = R"({"class": "%s", "id": "%s", "type": "%s", "plugs": [], "title": "%s",
        "panel_rect": [0, 0, 100, 80], "box_rect": [0, 0, 100, 80], "members": %s})";
    // Fills the five gaps in the template in order: class, id, type, title and member list.
    auto box_node = [&](const char* id, const char* title, const char* members) {
        return CString::Formatted(object, "CTabBox", id, "Paged Group", title, members);
    };
    const std::string a = box_node("a", "A",
                                   R"([[{"ref": "a"}, 0], [{"ref": "b"}, 0], [{"class": "CPlug2", "pin": 0}],
                                       [{"ref": "k"}, 9], [{"ref": "k"}, 0]])")
                              .c_str();
    const std::string b = box_node("b", "B", R"([[{"ref": "a"}, 1]])").c_str();
    // "a" is read before "b" and "k", which it refers to, so references to objects further on have
    // to be resolved too.
    load(R"({"content": [{"object": {"class": "CContainer", "type": "Container", "plugs": [], "title": "Panel",
        "children": [)" + a + ", " + b + R"(, {"class": "control_ob_bitmap", "id": "k", "type": "Image",
        "plugs": [], "title": "K", "panel_rect": [5, 5, 21, 21]}]}}]})");
    auto* box_a = dynamic_cast<CTabBox*>(module_titled("A"));
    auto* box_b = dynamic_cast<CTabBox*>(module_titled("B"));
    ASSERT_TRUE(box_a && box_b);
    EXPECT_FALSE(box_a->IsMember(box_a));
    // Either of the two links may be the one dropped; the test leaves open which.
    EXPECT_FALSE(box_a->IsMember(box_b) && box_b->IsMember(box_a)) << "one of the two goes";
    CUG* k = module_titled("K");
    ASSERT_TRUE(box_a->IsMember(k));
    for (const CTabBox::member& m : box_a->GetMembers())
        if (m.object == k) {
            // The stored page 9 is brought down to the last page, 1. The repeated entry for page 0
            // is ignored and does not move the member.
            EXPECT_EQ(m.page, 1) << "the last page";
        }
    EXPECT_EQ(std::count_if(box_a->GetMembers().begin(), box_a->GetMembers().end(),
                            [k](const CTabBox::member& m) { return m.object == k; }),
              1);
    // Building windows for two boxes that contain each other would not come to an end, so
    // returning from this call is itself a check. The test looks at around() alone, because
    // open_box was not called and tab_window is null.
    open_panel(); // showing ends
    EXPECT_EQ(around().size(), 1u) << "one box inside the other, the image in a box";
    EXPECT_FALSE(has(around(), "K"));
}
