// The panel view of a container: its background, the notices that keep
// its child visuals in step, the snapping grid, the about item and the
// panel a container fills; frames and self-sizing groups inside it.
#include "document/CContainer.h"
#include "document/document_visuals.h"
#include "framework/gui/CMenu.h"
#include "framework/gui/system_metrics.h"
#include "framework/gui/window_dc.h"
#include "framework/gui/window_manager.h"
#include "panel/CMyView.h"
#include "panel/SkinInfo.h"
#include "panel/control_frame2.h"
#include "panel/control_group_auto_size.h"
#include "panel/panel_shell_hooks.h"
#include "panel/panel_visuals.h"
#include "tests/framework/gui/gui_fixture.h"
#include "tests/panel/panel_view_fixture.h"

#include <gtest/gtest.h>

using namespace panel_view_test;
using visual_test::dummy;

namespace {

// Gives the view a parent of the panel kind without a window, so the tests on notices, grid and
// frames need no painting.
struct kind_root : dummy {
    kind_root() : dummy("root") {}
    int GetViewKind() override { return VIEW_PANEL; }
};

// Setting the hooks hands back the ones in force before. They are kept here and put back by the
// destructor, so a test that ends early does not leave its hooks to the next.
struct hooks_scope {
    explicit hooks_scope(const panel_shell_hooks& h) : previous(set_panel_shell_hooks(h)) {}
    ~hooks_scope() { set_panel_shell_hooks(previous); }
    panel_shell_hooks previous;
};

// Paints the view in a real window of 160 x 120, the same size as the full view rects used below.
class PanelViewWindow : public qv::gui::test::gui_test {
protected:
    void SetUp() override {
        gui_test::SetUp();
        // Set before the window is created and opened, so the view is placed straight in the
        // window and its coordinates match the snapshot's.
        w.SetFlags(VF_NO_SCROLLER, true);
        ASSERT_TRUE(w.CreateIn(static_cast<CWnd*>(nullptr), CRect(50, 50, 210, 170), WS_POPUP | WS_VISIBLE));
        w.Open();
    }
    void TearDown() override {
        w.Close();
        gui_test::TearDown();
    }
    // A view on the container placed at the rect of the window.
    CMyView* show(const CRect& r) {
        auto* view = new CMyView(box.get());
        w.AdoptChild(view, false);
        view->SetRect(r);
        view->Open();
        // Paints the view before returning, so a caller may take a snapshot at once.
        qv::gui::pump();
        return view;
    }
    // Declared before the window, so it is destroyed after it and outlives the views shown there.
    std::unique_ptr<CContainer> box = make_container();
    visual_test::root_window w;
};

uint32_t image_pixel(int x, int y, int w, int h) {
    // The % operator keeps the sign of its left side, so -30 % 24 is -6. Adding 24 and taking the
    // remainder again gives 18, the column a tile shows 30 pixels left of the origin.
    auto floor_mod = [](int v, int m) { return ((v % m) + m) % m; };
    return qv::gui::pixel_from_colour(background_skin::background_colour(floor_mod(x, w), floor_mod(y, h)));
}

} // namespace

TEST_F(PanelViewWindow, ABackgroundWithoutMetadataShowsOnceWithWindowColourAround) {
    background_skin skin(40, 30, false);
    box->SetSkin(skin.skin(), "default");
    show(CRect(0, 0, 160, 120));
    const CBitmap shot = qv::gui::snapshot(w.GetSafeHwnd());
    qv::gui::test::expect_golden(shot, "panel_background_once");
    const uint32_t window = qv::gui::pixel_from_colour(GetSysColor(COLOR_WINDOW));
    // (39, 29) is the last pixel of the 40 x 30 image. (40, 0) and (0, 30) are the first ones
    // beyond it, so a second copy or a stretched image would be caught at once.
    EXPECT_EQ(shot.GetPixel(39, 29), image_pixel(39, 29, 40, 30));
    EXPECT_EQ(shot.GetPixel(40, 0), window);
    EXPECT_EQ(shot.GetPixel(0, 30), window);
    EXPECT_EQ(shot.GetPixel(159, 119), window);
}

TEST_F(PanelViewWindow, ATiledBackgroundStaysAlignedToTheViewForEveryClipBox) {
    background_skin skin(24, 16, true);
    box->SetSkin(skin.skin(), "default");
    CMyView* view = show(CRect(0, 0, 160, 120));
    ASSERT_NE(view->GetBackground(), nullptr);
    EXPECT_EQ(view->GetBackground()->mode, 0);
    // The full picture is the measure for the partial repaint below.
    const CBitmap whole = qv::gui::snapshot(w.GetSafeHwnd());
    qv::gui::test::expect_golden(whole, "panel_background_tiled");

    // A repaint starting inside a tile gives the same pixels.
    {
        CClientDC dc(&w);
        // Paints over everything in magenta, so a pixel that the partial repaint misses differs
        // from the first picture. The block ends the device context before the repaint starts.
        dc.FillSolidRect(CRect(0, 0, 160, 120), RGB(255, 0, 255));
    }
    // Neither edge falls on a tile border: 37 is 13 into a tile of 24 and 23 is 7 into one of 16.
    // Tiling that started at the clip box would be shifted by that much.
    CRect clip(37, 23, 141, 99);
    w.InvalidateRect(&clip, false);
    qv::gui::pump();
    const CBitmap part = qv::gui::snapshot(w.GetSafeHwnd());
    // Differences are added up and checked once, so a shifted image gives one failure and not
    // thousands.
    int differ = 0;
    for (int y = clip.top; y < clip.bottom; ++y)
        for (int x = clip.left; x < clip.right; ++x) differ += part.GetPixel(x, y) != whole.GetPixel(x, y);
    EXPECT_EQ(differ, 0);

    // A view further in: the tiles' clip boxes start left of and above its
    // origin, and the tiling still lines up with it.
    view->SetRect(CRect(30, 20, 160, 120));
    static_cast<CWnd&>(w).Invalidate(false);
    qv::gui::pump();
    const CBitmap moved = qv::gui::snapshot(w.GetSafeHwnd());
    // The loop covers the whole window, also left of and above the view. Window pixel (0, 0) is
    // view point (-30, -20) and has to show image pixel (18, 12).
    int wrong = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) wrong += moved.GetPixel(x, y) != image_pixel(x - 30, y - 20, 24, 16);
    EXPECT_EQ(wrong, 0);
}

TEST_F(PanelViewWindow, NoBackgroundImageGivesWindowColour) {
    background_skin skin(0, 0, false); // no image at all in the skin
    // The folder was scanned while the skin was built, so the skin is still found by name and only
    // its image is gone. Removing a file that does not exist is no error here.
    std::filesystem::remove(skin.folder.file("default/background.png"));
    box->SetSkin(skin.skin(), "default");
    CMyView* view = show(CRect(0, 0, 160, 120));
    EXPECT_EQ(view->GetBackground(), nullptr);
    const CBitmap shot = qv::gui::snapshot(w.GetSafeHwnd());
    EXPECT_EQ(shot.GetPixel(5, 5), qv::gui::pixel_from_colour(GetSysColor(COLOR_WINDOW)));
}

TEST(PanelViewNotices, TheViewFollowsItsContainersChildren) {
    // Declared first and so destroyed last, as visuals still write their deletion to it when the
    // root goes.
    event_log log;
    auto box = make_container();
    kind_root root;
    auto* view = new CMyView(box.get());
    root.AdoptChild(view, false);
    view->Open();
    // Lists the child visuals from front to back and marks those not open, so one comparison
    // covers order, identity and state. The cast to dummy holds because the children's visuals are
    // all made by face_doc.
    auto child_names = [&] {
        std::vector<std::string> names;
        std::unique_ptr<it_visual_ob> it(view->CreateChildIterator());
        for (it->First(); !it->IsDone(); it->Next())
            names.push_back(static_cast<dummy*>(it->CurrentItem())->name + (it->CurrentItem()->IsOpen() ? "" : " closed"));
        return names;
    };

    auto* a = new face_doc("a", &log);
    auto* b = new face_doc("b", &log);
    auto* silent = new face_doc("silent", &log);
    silent->no_visual = true;
    box->AddChild(a);
    box->AddChild(b);
    box->AddChild(silent);
    // The third child made no visual and simply does not appear; the other two were opened as they
    // came in.
    EXPECT_EQ(child_names(), (std::vector<std::string>{"a 1", "b 1"}));

    // Child added from another notifier: ignored.
    Notifier other;
    other.AddListener(view);
    auto* stray = new face_doc("stray", &log);
    // The pointer is turned into a CDocOb pointer before it becomes a number, so that reading it
    // back as a CDocOb gives the right address.
    other.Notify(NOTIFY_CHILD_ADDED, reinterpret_cast<intptr_t>(static_cast<CDocOb*>(stray)));
    other.RemoveListener(view);
    EXPECT_EQ(stray->made, 0);
    // It never became a child of the container, so the test deletes it itself.
    delete stray;

    // Re-titled: a fresh visual at the back.
    log.clear();
    box->Notify(NOTIFY_OPTIONS_CHANGED, reinterpret_cast<intptr_t>(static_cast<CDocOb*>(a)));
    // The old visual goes before the new one is made, so there are never two for the same child.
    EXPECT_EQ(log, (event_log{"a 1 deleted", "made a 2"}));
    EXPECT_EQ(child_names(), (std::vector<std::string>{"b 1", "a 2"}));

    // Changed: the same visual reopened and brought to the front.
    box->Notify(NOTIFY_PLUGS_CHANGED, reinterpret_cast<intptr_t>(static_cast<CDocOb*>(a)));
    EXPECT_EQ(child_names(), (std::vector<std::string>{"a 2", "b 1"}));
    // Still two: this notice reuses the visual, while the one before it replaced it.
    EXPECT_EQ(a->made, 2);

    // A new skin: every open child reopened, the background reloaded.
    background_skin skin(8, 8, false);
    EXPECT_EQ(view->GetBackground(), nullptr);
    log.clear();
    dummy* b_visual = nullptr;
    {
        std::unique_ptr<it_visual_ob> it(view->CreateChildIterator());
        // The last visual is that of "b", as "a" was just brought to the front.
        it->Last();
        b_visual = static_cast<dummy*>(it->CurrentItem());
    }
    // Content owned by the visual serves as a probe: closing deletes it, so its entry in the log
    // proves that the visual was reopened and not just repainted.
    auto* inner = b_visual->add("inner", CRect(0, 0, 2, 2));
    (void)inner;
    box->SetSkin(skin.skin(), "default");
    EXPECT_NE(view->GetBackground(), nullptr);
    EXPECT_EQ(log, (event_log{"inner deleted"})) << "the owned content of a reopened child goes";
    EXPECT_EQ(child_names(), (std::vector<std::string>{"a 2", "b 1"}));

    // The scroll position a scrolling window reports is kept in the container.
    const CPoint scrolled(12, 34);
    box->Notify(13, reinterpret_cast<intptr_t>(&scrolled));
    EXPECT_EQ(box->GetScrollPosition(VIEW_PANEL), scrolled);

    // A child leaving takes its visual; the container going leaves the view empty-handed.
    log.clear();
    box->RemoveChild(b);
    // The container no longer holds the child once it is removed, so deleting it falls to the
    // test.
    delete b;
    EXPECT_EQ(log, (event_log{"b 1 deleted"}));
    // The view belongs to the root and lives on, so it has to let go of the container and lose the
    // visual of "a", the child that was left with one.
    box.reset();
    EXPECT_EQ(view->GetContainer(), nullptr);
    EXPECT_EQ(child_names(), (std::vector<std::string>{})) << "its child went with the container";
}

TEST(PanelViewGrid, DraggedObjectsSnapCentreAndTopToTheGridWhileTheSettingIsOn) {
    auto box = make_container();
    kind_root root;
    auto* view = new CMyView(box.get());
    root.AdoptChild(view, false);
    dummy* d = new dummy("moved");
    view->AdoptChild(d, false);
    bool snap = true;
    // The hook below captures nothing, so it reaches the local switch through this static pointer,
    // which is set anew on each run.
    static bool* setting = nullptr;
    setting = &snap;
    hooks_scope hooks({nullptr, nullptr, [](document_services*) { return *setting; }});
    // Rounding goes down to a multiple of 8, also below zero, where -3 becomes -8 and not 0. In
    // the first row the centre lands on 16, and with half the width of 20 the left edge is 6.
    struct {
        bool snap;
        CRect from;
        CPoint by;
        CRect to;
    } cases[] = {
        {true, {3, 5, 23, 15}, {10, 7}, {6, 8, 26, 18}},     // centre 23 -> 16, top 12 -> 8
        {true, {0, 0, 20, 10}, {-13, -3}, {-18, -8, 2, 2}},  // centre -3 -> -8, top -3 -> -8
        {false, {3, 5, 23, 15}, {10, 7}, {13, 12, 33, 22}},
    };
    for (const auto& c : cases) {
        snap = c.snap;
        // A grid of 1 leaves positions as they are, so the last row moves by exactly (10, 7).
        EXPECT_EQ(view->GetGridSize(), c.snap ? 8 : 1);
        d->SetRect(c.from);
        d->MoveSnapped(c.by.x, c.by.y);
        EXPECT_EQ(d->GetRect(), c.to) << c.by.x;
        if (c.snap) {
            EXPECT_EQ(d->GetRect().CenterPoint().x % 8, 0);
            EXPECT_EQ(d->GetRect().top % 8, 0);
        }
    }
}

TEST(PanelViewMenu, AboutIsOfferedOnlyWithAnAboutText) {
    // Static because the hooks below capture nothing and could not reach ordinary locals.
    static CString about;
    static int shown = 0;
    hooks_scope hooks({[](document_services*) { return about; }, [](document_services*, CWnd*) { ++shown; }, nullptr});
    auto box = make_container();
    visual_test::doc_double doc;
    visual_test::shown_doc shows;
    shows.doc = &doc;
    dummy holder("holder", nullptr, &shows); // the view finds its document up the tree
    auto* view = new CMyView(box.get());
    holder.AdoptChild(view, false);
    EXPECT_EQ(view->GetPreferredSize(), CSize(6000, 6000));
    for (const char* text : {"", "A patch"}) {
        about = text;
        CMenu menu;
        menu.CreatePopupMenu();
        view->FillContextMenu(&menu, 0, 0);
        // Offered means that the menu holds this one item and nothing else.
        const bool offered = menu.GetMenuItemCount() == 1 && menu.GetMenuItemID(0) == UINT(CMyView::about_command);
        EXPECT_EQ(offered, *text != 0) << text;
    }
    // Runs the command directly; the hook must be called once, not also by the filling of the
    // menus above.
    view->OnCommand(CMyView::about_command, 0, 0);
    EXPECT_EQ(shown, 1);
}

TEST(PanelViewPopulate, AContainerFillsItsPanelWithAViewOfItsChildren) {
    install_panel_visuals();
    auto box = make_container();
    box->AddChild(new face_doc("a"));
    box->AddChild(new face_doc("b"));
    kind_root root;
    // Without a scroller in between, the view itself is expected as the root's only child.
    root.SetFlags(VF_NO_SCROLLER, true);
    box->PopulateView(&root);
    ASSERT_EQ(root.children.size(), 1u);
    auto* view = dynamic_cast<CMyView*>(root.children.front());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->TestFlags(VF_OWNED_BY_PARENT));
    std::vector<std::string> names;
    std::unique_ptr<it_visual_ob> it(view->CreateChildIterator());
    for (it->First(); !it->IsDone(); it->Next()) names.push_back(static_cast<dummy*>(it->CurrentItem())->name);
    // The expected names come from the container's own list, so the test does not rely on where
    // AddChild puts a new child. The ending " 1" means that one visual was made for it.
    std::vector<std::string> in_child_order;
    for (CDocOb* c : box->GetChildren()) in_child_order.push_back(c->GetTitle().c_str() + std::string(" 1"));
    EXPECT_EQ(names, in_child_order);
    // The view was added while the root was closed, so opening the root has to open it too.
    root.Open();
    EXPECT_TRUE(view->IsOpen());
    root.Close();
}

TEST(PanelFrames, AnAutoSizeGroupFollowsItsChildrenAndKeepsTheirPanelPositions) {
    auto box = make_container();
    auto* a = new face_doc("a");
    auto* b = new face_doc("b");
    a->panel = CRect(50, 40, 70, 60);
    b->panel = CRect(80, 50, 100, 70);
    box->AddChild(a);
    box->AddChild(b);
    kind_root root;
    auto* group = new control_group_auto_size(box.get());
    root.AdoptChild(group, false);
    // Only the corner (5, 5) matters; the size of 1 x 1 is replaced when the group opens.
    group->SetRect(CRect(5, 5, 6, 6));
    group->AdoptChild(a->CreateVisual(VIEW_PANEL), false);
    group->AdoptChild(b->CreateVisual(VIEW_PANEL), false);
    group->Open();
    // The origin is the top left of the rect around both children, (50, 40) to (100, 70). Its size
    // of 50 x 30 placed at (5, 5) gives (5, 5, 55, 35).
    EXPECT_EQ(group->GetOrigin(), CPoint(50, 40));
    EXPECT_EQ(group->GetRect(), CRect(5, 5, 55, 35));

    a->SetRect(VIEW_PANEL, CRect(30, 40, 50, 60)); // left of the others
    // The rect around the children now starts at x = 30 and is 70 wide. The group's corner stays
    // and its right edge goes to 75.
    EXPECT_EQ(group->GetOrigin(), CPoint(30, 40));
    EXPECT_EQ(group->GetRect(), CRect(5, 5, 75, 35));
    EXPECT_EQ(b->panel, CRect(80, 50, 100, 70)) << "the others keep their panel positions";

    // Stored rects far out are clamped, not overflowed.
    b->SetRect(VIEW_PANEL, CRect(2000000000, 0, 2100000000, 10));
    // Unclamped, the width from 30 to 2100000000 would come out here.
    EXPECT_LE(group->GetRect().Width(), 16384);
    group->Close();
}

TEST(PanelFrames, AFrameSizesToItsContentAndNeverShrinksBelowAKeepsOwnSizeChild) {
    // Supplies the frame with one dummy as content, or with none. It keeps the pointer so a test
    // can hand the same content to FitToContent.
    struct content_doc : face_doc {
        content_doc() : face_doc("framed") {}
        void AddPanelContent(CVisualOb* frame) override {
            if (!give) return;
            content = new dummy("content");
            content->SetFlags(flags, true);
            frame->AdoptChild(content, false);
        }
        bool give = true;
        uint32_t flags = 0;
        dummy* content = nullptr;
    };
    kind_root root;
    content_doc none;
    none.give = false;
    auto* empty = new control_frame2(&none);
    root.AdoptChild(empty, false);
    empty->Open();
    // The frame writes its size back to its object. With nothing inside, the default rect of 20 x
    // 10 becomes 20 x 20.
    EXPECT_EQ(none.panel.Size(), CSize(20, 20));

    content_doc doc;
    doc.flags = VF_KEEPS_OWN_SIZE;
    doc.panel = CRect(10, 10, 50, 40);
    auto* frame = new control_frame2(&doc);
    root.AdoptChild(frame, false);
    frame->Open();
    ASSERT_NE(doc.content, nullptr);
    // The frame takes the flag over from its content.
    EXPECT_TRUE(frame->TestFlags(VF_KEEPS_OWN_SIZE));
    EXPECT_EQ(doc.panel, CRect(10, 10, 50, 40)) << "the content prefers 10 x 10 but has 40 x 30";
    frame->FitToContent(doc.content);
    // Fitting a second time changes nothing, so repeated calls do not shrink the frame step by
    // step.
    EXPECT_EQ(doc.panel, CRect(10, 10, 50, 40));

    content_doc plain;
    plain.panel = CRect(0, 0, 50, 40);
    auto* shrinking = new control_frame2(&plain);
    root.AdoptChild(shrinking, false);
    shrinking->Open();
    EXPECT_EQ(plain.panel, CRect(0, 0, 10, 10)) << "without 0x20 the frame takes the content's preferred size";
    root.Close();
}
