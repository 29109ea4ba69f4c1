// The visual tree without windows: child iterators, ownership, hit tests,
// stacking layers, snapping, command routing, notices from the shown
// object, repainting of moves and the Tab order.
#include "tests/panel/visual_fixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace visual_test;

namespace {

// Joins the children's names in iterator order, which is front to back. The cast holds only while
// every child is a dummy.
std::string names(CVisualOb* parent) {
    std::string s;
    std::unique_ptr<it_visual_ob> it(parent->CreateChildIterator());
    for (it->First(); !it->IsDone(); it->Next()) s += static_cast<dummy*>(it->CurrentItem())->name;
    return s;
}

} // namespace

TEST(VisualTree, ListIteratorWalksBothWaysAndEditsInPlace) {
    dummy a("a"), b("b"), c("c"), x("x"), y("y");
    visual_ob_list list{&a, &b, &c};
    it_visual_ob_list it(list);
    it.Last();
    EXPECT_EQ(it.CurrentItem(), &c);
    // From c the three steps visit b and a and then leave the list at its head.
    it.Prev(), it.Prev(), it.Prev();
    EXPECT_TRUE(it.IsDone()) << "Prev from the head ends";
    it.InsertBefore(&x); // done: at the head
    it.InsertAfter(&y);  // done: at the tail
    EXPECT_EQ(list, (visual_ob_list{&x, &a, &b, &c, &y}));
    ASSERT_TRUE(it.Find(&b));
    EXPECT_EQ(it.RemoveCurrent(), &b);
    EXPECT_EQ(it.CurrentItem(), &c) << "moves to the next";
    // The current item stays c through both insertions, so b lands on each side of it; the list
    // accepts the same object twice.
    it.InsertBefore(&b);
    it.InsertAfter(&b);
    EXPECT_EQ(list, (visual_ob_list{&x, &a, &b, &c, &b, &y}));
    EXPECT_FALSE(it.Find(nullptr));
    EXPECT_TRUE(it.IsDone());
}

TEST(VisualTree, SingleAndEmptyIterators) {
    dummy a("a"), b("b");
    CVisualOb* slot = nullptr;
    // The iterator works on the slot itself, so what it adds or removes shows in the variable at
    // once.
    it_visual_ob_single one(slot);
    one.First();
    EXPECT_TRUE(one.IsDone()) << "an empty slot";
    one.AddTail(&a);
    // With a in the slot, neither of these two insertions changes it, while AddHead further down
    // does replace the child.
    one.InsertBefore(&b);
    one.InsertAfter(&b);
    EXPECT_EQ(slot, &a);
    one.Last();
    EXPECT_EQ(one.CurrentItem(), &a);
    one.Prev();
    EXPECT_TRUE(one.IsDone());
    one.AddHead(&b);
    EXPECT_EQ(slot, &b) << "an insertion replaces the child";
    ASSERT_TRUE(one.Find(&b));
    EXPECT_EQ(one.RemoveCurrent(), &b);
    EXPECT_EQ(slot, nullptr);

    it_visual_ob_list_empty none;
    // A list that is always empty ignores the addition, and the calls after it find nothing to
    // walk or remove.
    none.AddHead(&a);
    none.First();
    EXPECT_TRUE(none.IsDone());
    EXPECT_FALSE(none.Find(&a));
    EXPECT_EQ(none.RemoveCurrent(), nullptr);
}

TEST(VisualTree, CloseDeletesOwnedChildrenAndClosesTheOthers) {
    // Declared ahead of the objects that log their own deletion, so it is still there when their
    // destructors run.
    event_log log;
    auto root = std::make_unique<dummy>("root", &log);
    root->Open();
    dummy* owned = root->add("owned", CRect(0, 0, 10, 10));
    dummy kept("kept", &log);
    // With true the child goes to the front, which is why kept comes before owned in the names.
    root->AddChild(&kept, true);
    kept.Open();
    EXPECT_TRUE(owned->TestFlags(VF_OWNED_BY_PARENT));
    EXPECT_EQ(owned->GetParent(), root.get());
    EXPECT_EQ(names(root.get()), "keptowned");
    root->Close();
    EXPECT_EQ(log, (event_log{"owned deleted"}));
    EXPECT_FALSE(kept.IsOpen());
    EXPECT_EQ(names(root.get()), "kept");
    // The object kept is destroyed before root at the end of the test, so it has to leave the
    // child list first.
    root->RemoveChild(&kept);
    EXPECT_EQ(kept.GetParent(), nullptr);
}

TEST(VisualTree, ChildFromPointFindsTheDeepestObjectThatTakesTheMouse) {
    recording_root root;
    // The root itself refuses the mouse, so a point outside the children gives null and not the
    // root.
    root.mouse = false;
    root.Open();
    dummy* back = root.add("back", CRect(0, 0, 100, 100));
    dummy* glass = root.add("glass", CRect(10, 10, 60, 60));
    glass->SetFlags(VF_MOUSE_TRANSPARENT, true);
    // In front of back, glass is tried first; otherwise its being passed over would not be tested.
    glass->BringToFront();
    // Child rects are relative to the parent: knob covers (15, 15) to (25, 25) in the root, so
    // (17, 17) hits it and (30, 30) does not.
    dummy* knob = glass->add("knob", CRect(5, 5, 15, 15));
    dummy* deaf = back->add("deaf", CRect(70, 70, 90, 90));
    deaf->mouse = false;
    struct {
        CPoint p;
        CVisualOb* found;
    } cases[] = {
        {{30, 30}, back},  // the transparent child with nothing under the point is passed over
        {{17, 17}, knob},  // a descendant of the transparent child
        {{75, 75}, back},  // one that does not take the mouse lets its parent answer
        {{150, 5}, nullptr},
    };
    for (auto& c : cases) {
        bool hit = false;
        EXPECT_EQ(root.ChildFromPoint(c.p, &hit), c.found) << c.p.x << "," << c.p.y;
    }
}

TEST(VisualTree, BringToFrontAndSendToBackKeepLayers) {
    recording_root root;
    // The list runs from the highest layer to the lowest: T has 200, a and b the default 100, B
    // 50. Moves reorder objects only within their own layer.
    dummy* top = root.add("T", CRect());
    top->layer = 200;
    root.add("a", CRect());
    dummy* b = root.add("b", CRect());
    dummy* bottom = root.add("B", CRect());
    bottom->layer = 50;
    ASSERT_EQ(names(&root), "TabB");
    b->BringToFront();
    EXPECT_EQ(names(&root), "TbaB") << "never passes a higher layer";
    b->SendToBack();
    EXPECT_EQ(names(&root), "TabB") << "never passes a lower layer";
    top->SendToBack();
    EXPECT_EQ(names(&root), "TabB") << "nothing of a layer not below its own: to the head";
    bottom->BringToFront();
    EXPECT_EQ(names(&root), "TabB") << "nothing of a layer not above its own: to the tail";
}

TEST(VisualTree, MoveSnappedLandsCentreAndTopOnTheGrid) {
    recording_root root;
    dummy* d = root.add("d", CRect(10, 10, 30, 20)); // centre 20, top 10
    // The centre across and the top edge are what snap, and the size is kept. With grid 8 and dx 5
    // the centre 25 becomes 24, and half the width of 20 puts the left edge at 14. In the second
    // case division that rounds towards zero would give a centre of 0 in place of -8.
    struct {
        int grid, dx, dy;
        CRect after;
    } cases[] = {
        {8, 5, 5, CRect(14, 8, 34, 18)},      // centre 25 -> 24, top 15 -> 8
        {8, -27, -13, CRect(-18, -8, 2, 2)},  // floor division below zero: -7 -> -8, -3 -> -8
        {1, 0, 0, CRect(10, 10, 30, 20)},
        {0, 3, 0, CRect(13, 10, 33, 20)},      // a grid below 1 counts as 1
        {-4, 0, 2, CRect(10, 12, 30, 22)},
    };
    for (auto& c : cases) {
        // Each case starts from the same rect, since the move before it changed the position.
        d->SetRect(CRect(10, 10, 30, 20));
        // The grid used is the parent's, not that of the object being moved.
        root.grid = c.grid;
        d->MoveSnapped(c.dx, c.dy);
        EXPECT_EQ(d->GetRect(), c.after) << c.grid << " " << c.dx << "," << c.dy;
    }
}

TEST(VisualTree, ViewCommandsClimbAndOthersGoToTheShownObject) {
    event_log log;
    shown_doc module;
    module.log = &log;
    recording_root root;
    root.log = &log;
    auto* v = new dummy("v", &log, &module);
    root.AdoptChild(v, false);
    v->SetRect(CRect(5, 7, 20, 20));
    // The ids sit on both sides of each limit: 35300 to 38300, both included, climb to the parent
    // and the neighbours outside go to the shown object.
    for (auto [id, to_root] : {std::pair{35299, false}, {35300, true}, {38300, true}, {38301, false}}) {
        log.clear();
        v->OnCommand(id, 1, 1);
        event_log expected{"v command " + std::to_string(id) + " at 1,1"};
        // Climbing shifts the point by the rect's corner: (1, 1) in v is (1 + 5, 1 + 7) = (6, 8)
        // in the root.
        expected.push_back(to_root ? "root command " + std::to_string(id) + " at 6,8" : "doc command " + std::to_string(id));
        EXPECT_EQ(log, expected) << id;
    }
}

TEST(VisualTree, NoticesOfTheShownObject) {
    event_log log;
    // On the heap, because the test deletes it while the visual still shows it.
    auto* module = new shown_doc;
    recording_root root;
    root.Open();
    auto* v = new dummy("v", &log, module);
    root.AdoptChild(v, false);
    v->SetRect(CRect(0, 0, 10, 10));
    v->Open();
    module->AddListener(v);
    dummy* other = root.add("o", CRect());
    other->BringToFront();
    ASSERT_EQ(names(&root), "ov");

    // Moved in another view kind: nothing; in its own: the new rect.
    module->rects[0] = CRect(3, 3, 13, 13);
    // The document's rect for kind 0 has already changed, so the cached rect tells whether v acted
    // on the notice.
    module->Notify(NOTIFY_MOVED, 256);
    EXPECT_EQ(v->GetCachedRect(), CRect(0, 0, 10, 10));
    module->Notify(NOTIFY_MOVED, 0);
    EXPECT_EQ(v->GetCachedRect(), CRect(3, 3, 13, 13));

    // The root receives this notice and finds the child by the object it shows: 51 brings that
    // child to the front, 55 sends it to the back.
    root.OnNotify(module, 51, intptr_t(module));
    EXPECT_EQ(names(&root), "vo");
    root.OnNotify(module, 55, intptr_t(module));
    EXPECT_EQ(names(&root), "ov");

    // Deleting the shown object removes the visual.
    delete module;
    // The root had adopted v, so removing it also deletes it, and the pointer must not be used
    // from here on.
    EXPECT_EQ(log, (event_log{"v deleted"}));
    EXPECT_EQ(names(&root), "o");
}

TEST(VisualTree, SetRectRepaintsTheUnionAndMovesDescendants) {
    event_log log;
    recording_root root;
    root.Open();
    dummy* d = root.add("d", CRect(10, 10, 20, 20));
    d->log = &log;
    // The last argument leaves the ownership with the test, which removes and deletes inner at the
    // end.
    dummy* inner = d->add("inner", CRect(1, 1, 2, 2), false);
    inner->log = &log;
    // Forgets the repaints caused by building the tree, so that only those of the moves below are
    // counted.
    root.repainted.clear();
    d->SetRect(CRect(10, 10, 20, 20));
    EXPECT_TRUE(root.repainted.empty()) << "unchanged: nothing";
    d->SetRect(CRect(15, 12, 25, 22));
    // One area covers the old and the new place: left and top come from the old rect, right and
    // bottom from the new one.
    EXPECT_EQ(root.repainted, (std::vector<CRect>{CRect(10, 10, 25, 22)}));
    EXPECT_EQ(log, (event_log{"inner parent moved 5,2"}));
    log.clear();
    d->SetRect(CRect(15, 12, 40, 22));
    EXPECT_TRUE(log.empty()) << "a resize moves no descendant";

    // Closed, nothing repaints.
    d->Close();
    root.repainted.clear();
    d->SetRect(CRect(0, 0, 5, 5));
    inner->Repaint();
    EXPECT_TRUE(root.repainted.empty());
    // Removal comes before the deletion, so the child list of d is not left with a dead pointer.
    d->RemoveChild(inner);
    delete inner;
}

TEST(VisualTree, TabOrderWrapsAmongSiblings) {
    recording_root root;
    dummy* zero = root.add("zero", CRect());
    dummy* one = root.add("one", CRect());
    dummy* two = root.add("two", CRect());
    dummy* none = root.add("none", CRect());
    zero->SetTabOrder(0), one->SetTabOrder(1), two->SetTabOrder(2);
    // The starting object, the direction and the expected holder. The object without a tab order
    // enters the sequence at its lowest number.
    struct {
        dummy* from;
        bool forward;
        dummy* to;
    } cases[] = {
        {one, true, two}, {two, true, zero}, {zero, false, two}, {one, false, zero}, {none, true, zero},
    };
    for (auto& c : cases) {
        c.from->SetFocus();
        c.from->MoveFocusInTabOrder(c.forward);
        EXPECT_EQ(root.GetFocusHolder(), c.to) << c.from->name << (c.forward ? " Tab" : " Shift+Tab");
    }
    // A nested level with a tab order climbs to its parent's siblings.
    dummy* box = root.add("box", CRect());
    // This gives 3, which puts box after two as the last one on the top level.
    box->SetTabOrder(1 + 2);
    dummy* inside = box->add("inside", CRect());
    // Order numbers count among siblings only: 5 is the last inside box, so Tab climbs to box,
    // finds nothing after 3 and wraps to zero.
    inside->SetTabOrder(5);
    inside->SetFocus();
    inside->MoveFocusInTabOrder(true);
    EXPECT_EQ(root.GetFocusHolder(), zero) << "past the last: wraps on the top level";
}

TEST(VisualTree, GroupsHandTheFocusToTheirFirstChild) {
    event_log log;
    recording_root root;
    dummy* group = root.add("group", CRect());
    group->group = true;
    group->log = &log;
    group->SetFocus();
    EXPECT_EQ(root.GetFocusHolder(), group) << "no child with a tab order: takes it itself";
    dummy* b = group->add("b", CRect());
    dummy* a = group->add("a", CRect());
    // The child added second has the lower number, so the result shows that the tab order decides
    // and not the list order.
    b->SetTabOrder(4), a->SetTabOrder(2);
    // Takes the focus away from the group, so the next call has to hand it on afresh.
    root.SetFocus();
    EXPECT_EQ(log, (event_log{"group kill focus"}));
    group->SetFocus();
    EXPECT_EQ(root.GetFocusHolder(), a);
}

TEST(VisualTree, CoordinatesAcrossTheTree) {
    recording_root root;
    root.SetRect(CRect(100, 100, 400, 400));
    dummy* panel = root.add("panel", CRect(10, 20, 200, 200));
    dummy* knob = panel->add("knob", CRect(5, 6, 30, 40));
    dummy* other = root.add("other", CRect(50, 50, 60, 260));
    // The corners add up along the parents: 100 + 10 + 5 + 1 = 116 and 100 + 20 + 6 + 1 = 127.
    EXPECT_EQ(knob->ClientToScreen(CPoint(1, 1)), CPoint(116, 127));
    // In the root the point is (16, 27); less the corner (50, 50) of other this gives (-34, -23).
    EXPECT_EQ(knob->MapPointTo(other, CPoint(1, 1)), CPoint(-34, -23));
    // The two limits come from different children: the right edge of panel and the bottom edge of
    // other.
    EXPECT_EQ(root.GetChildrenExtent(), CPoint(200, 260));

    knob->SetFlags(VF_SIZE_TO_CONTENT, true);
    knob->FitToContent(nullptr);
    // The corner stays and the size becomes 10 by 10, which the base class supplies, as dummy sets
    // no size of its own.
    EXPECT_EQ(knob->GetRect(), CRect(5, 6, 15, 16));
    knob->SetFlags(VF_TOOL_TIP_FROM_PARENT, true);
    panel->tip = "Panel";
    EXPECT_EQ(knob->GetToolTipText(), "Panel");
}

TEST(VisualTree, DraggingMovesTheSelectedMovableSiblingsAndMarksTheDocument) {
    doc_double document;
    shown_doc held, other, fixed;
    // All three report to one document, so its counter shows how often a drag marks it.
    for (shown_doc* d : {&held, &other, &fixed}) d->doc = &document;
    recording_root root;
    root.Open();
    root.grid = 4;
    auto make = [&](const char* name, shown_doc* d, const CRect& r) {
        auto* v = new dummy(name, nullptr, d);
        root.AdoptChild(v, false);
        v->SetRect(r);
        v->Open();
        d->AddListener(v);
        v->SetFlags(VF_DRAG_MOVABLE | VF_REPAINT_ON_NOTICE, true);
        return v;
    };
    dummy* a = make("a", &held, CRect(0, 0, 8, 8));
    dummy* b = make("b", &other, CRect(20, 0, 28, 8));
    dummy* c = make("c", &fixed, CRect(40, 0, 48, 8));
    c->SetFlags(VF_DRAG_MOVABLE, false);

    // Selection notices repaint objects with flag 0x400.
    root.repainted.clear();
    for (dummy* v : {a, b, c}) v->SetSelected(true);
    EXPECT_EQ(root.repainted.size(), 3u * 2u) << "the notice and the selection change each repaint";

    a->OnMouseMove(0, 9, 9);
    EXPECT_EQ(held.rects[0], CRect(0, 0, 8, 8)) << "without the capture nothing moves";
    a->SetCapture();
    a->SetDragPoint(CPoint(1, 1));
    // The pointer is still at the drag point, so the distance is zero and the document stays
    // unmarked.
    a->OnMouseMove(0, 1, 1);
    EXPECT_EQ(document.modified, 0) << "no movement";
    // The distance from the drag point is (8, 5), and it applies to each selected movable sibling,
    // each snapping to the grid of 4 by its own centre and top.
    a->OnMouseMove(0, 9, 6);
    EXPECT_EQ(held.rects[0], CRect(8, 4, 16, 12)); // centre 4 + 8 -> 12, top 0 + 5 -> 4
    EXPECT_EQ(other.rects[0], CRect(28, 4, 36, 12));
    EXPECT_EQ(fixed.rects[0], CRect(40, 0, 48, 8)) << "not drag-movable";
    // Two objects moved, but one mouse move marks the document once.
    EXPECT_EQ(document.modified, 1);
    a->OnLButtonUp(0, 9, 6);
    EXPECT_EQ(a->GetCapture(), nullptr);
}

TEST(VisualTree, DropAtBringsTheSelectionIntoViewAndDropsOnTheFirstUnselectedHit) {
    event_log log;
    shown_doc far_doc, over_doc;
    recording_root root;
    root.SetRect(CRect(0, 0, 100, 100));
    auto shown = [&](const char* name, shown_doc* d, const CRect& r) {
        auto* v = new dummy(name, &log, d);
        root.AdoptChild(v, false);
        v->SetRect(r);
        v->SetSelected(true);
        return v;
    };
    dummy* far = shown("far", &far_doc, CRect(200, 0, 210, 10));
    // Lies under the drop point ahead of target, but is selected and so cannot be the one dropped
    // on.
    shown("over", &over_doc, CRect(10, 10, 30, 30));
    root.add("target", CRect(10, 10, 30, 30))->log = &log;
    // Also under the point but further back; its silence in the log shows that the first hit alone
    // gets the drop.
    root.add("behind", CRect(0, 0, 100, 100))->log = &log;
    root.DropAt(CPoint(15, 15));
    EXPECT_EQ(log, (event_log{"target drop"})) << "selected ones are passed over";
    // The root is 100 wide, so the left edge comes to 100 - 8 = 92; the vertical position was
    // already in view and stays.
    EXPECT_EQ(far->GetRect(), CRect(92, 0, 102, 10)) << "8 pixels of it in view";
}
