// Modules that draw their own face: their rectangles from the drawn size
// when new, their own when loaded, the widget after the title, repainting
// on a refresh; and the module window of the structure view, as a
// "Feedback Delay" and a container show in it.
#include "document/CControl.h"
#include "document/document_file_version.h"
#include "engine/ModuleRegistry.h"
#include "engine/module_binding.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/gui/CDC.h"
#include "framework/gui/system_metrics.h"
#include "framework/gui/window_manager.h"
#include "panel/CGroup.h"
#include "panel/CMyOwnerDrawn.h"
#include "panel/CPlugWnd.h"
#include "panel/Ctl_Wnd.h"
#include "panel_modules/Ctl_SelfDrawing.h"
#include "panel_modules/Ctl_SelfDrawing2.h"
#include "tests/panel_modules/panel_module_fixture.h"
#include "tools/patchwriter/patch_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace panel_module_test;

namespace {

// Checks modules that paint their own face, using two test modules made from one template over
// both self-drawing bases. They are registered by name, so the tests place them the way they place
// any other module. Expected sizes come from this constant plus the title's height, and repaints
// are read from a counter raised in the paint call. The last test uses no drawn module: it opens
// structure faces in a window that reports the structure view, then reads back labels, a pixel and
// the views the document was asked to open.
constexpr CSize drawn_size(60, 40);

// Gives either base the same fixed size and paint counter, so one test body can cover both.
template <class Base> struct drawn : Base {
    explicit drawn(Module_Info* t = nullptr) : Base(t) {}
    CSize GetSize() override { return drawn_size; }
    void Paint(CVisualOb* w, CDC* dc) override {
        ++paints;
        dc->FillSolidRect(w->GetClientRect(), RGB(0, 120, 0));
    }
    int paints = 0;
};
using drawn_control = drawn<Ctl_SelfDrawing>;
using drawn_module = drawn<Ctl_SelfDrawing2>;

// One output pin. The registration below passes the count 1 by hand, so the two change together.
const PinDescription drawn_pins[] = {{u"Out", DR_OUT, DT_AUDIO, u"0", u"", 0}};

void register_drawn_types() {
    static std::once_flag once;
    // The registry is shared by the whole process while SetUp runs for each test, so the flag
    // keeps the types from being registered twice.
    std::call_once(once, [] {
        ModuleRegistry& r = ModuleRegistry::Instance();
        for (const char* id : {"Drawn Control Test", "Drawn Module Test"})
            r.RegisterDescription({0, id, 0, 0, nullptr, nullptr, MT_PANEL_VIEW | MT_STRUCTURE_VIEW, drawn_pins, 1});
        r.BindDocFactory("Drawn Control Test", &make_doc_object<drawn_control>);
        r.BindDocFactory("Drawn Module Test", &make_doc_object<drawn_module>);
    });
}

// The rows of a module window's grid.
std::vector<CVisualOb*> rows_of(CVisualOb* face) {
    auto* wnd = dynamic_cast<Ctl_Wnd*>(face);
    std::vector<CVisualOb*> rows;
    // A null face, another kind of face or one without a grid gives an empty list, which the
    // caller's size check then reports.
    if (!wnd || !wnd->GetGrid()) return rows;
    // The caller owns the iterator, hence the unique_ptr.
    std::unique_ptr<it_visual_ob> it(wnd->GetGrid()->CreateChildIterator());
    for (it->First(); !it->IsDone(); it->Next()) rows.push_back(it->CurrentItem());
    return rows;
}

class SelfDrawing : public panel_rig {
protected:
    void SetUp() override {
        panel_rig::SetUp();
        register_drawn_types();
    }
};

// A root window of the structure view.
struct structure_window : visual_test::root_window {
    int GetViewKind() override { return VIEW_STRUCTURE; }
};

} // namespace

TEST_F(SelfDrawing, ANewModuleTakesItsRectanglesFromItsDrawnSizeALoadedOneKeepsItsOwn) {
    // GetSize covers the drawing alone; the title row is added to the height, so 60 by 40 becomes
    // 60 by 40 + title_height.
    const CSize sized(drawn_size.cx, drawn_size.cy + hasOwnerDrawn::title_height);
    for (const char* type : {"Drawn Control Test", "Drawn Module Test"}) {
        SCOPED_TRACE(type);
        CUG* fresh = add(type, 30, 40);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->GetRect(VIEW_PANEL), CRect(CPoint(30, 40), sized));
        EXPECT_EQ(fresh->GetRect(VIEW_STRUCTURE).Size(), sized);

        // Made without add(), so that its rectangle is already set when Setup runs, as it is for a
        // loaded module.
        CUG* kept = dynamic_cast<CUG*>(ModuleRegistry::Instance().CreateDocObject(type));
        box->AddChild(kept);
        kept->SetRect(VIEW_PANEL, CRect(1, 2, 3, 4));
        kept->Setup(true);
        EXPECT_EQ(kept->GetRect(VIEW_PANEL), CRect(1, 2, 3, 4));
    }
    EXPECT_EQ(Ctl_SelfDrawing2().GetRect(VIEW_PANEL), CRect(0, 0, 10, 10)) << "before its set-up";

    // Stored: the module's record, then its panel rectangle.
    const std::vector<uint8_t> bytes = qv::patch::write_patch(R"({"content": [{"object": {"class": "Ctl_SelfDrawing2",
        "plugs": [], "title": "Shaper", "panel_rect": [5, 6, 70, 80]}}]})");
    CMemFile file(const_cast<uint8_t*>(bytes.data()), bytes.size());
    CArchive ar(&file, CArchive::load);
    // The scope must be alive while ReadObject runs, as the record is read under this version.
    document_version_scope scope(110000);
    std::unique_ptr<CObject> read(ar.ReadObject(QV_RUNTIME_CLASS(Ctl_SelfDrawing2)));
    auto* stored = dynamic_cast<Ctl_SelfDrawing2*>(read.get());
    ASSERT_NE(stored, nullptr);
    // Set-up after reading must leave the stored rectangle alone instead of applying the drawn
    // size.
    stored->Setup(true);
    EXPECT_EQ(stored->GetRect(VIEW_PANEL), CRect(5, 6, 70, 80));
    EXPECT_EQ(stored->GetTitle(), "Shaper");
}

TEST_F(SelfDrawing, TheWidgetFollowsTheTitleAndARefreshRepaintsIt) {
    auto* control = dynamic_cast<drawn_control*>(add("Drawn Control Test", 10, 10));
    auto* module = dynamic_cast<drawn_module*>(add("Drawn Module Test", 100, 10));
    ASSERT_TRUE(control && module);
    // Titled before the wire is made, so a rename on connecting would show.
    control->SetTitle("Drawn");
    CUG* osc = add("Oscillator", 10, 100);
    ASSERT_TRUE(wire(control, "Out", osc, "Pitch"));
    EXPECT_EQ(control->GetTitle(), "Drawn") << "it takes no name from what it drives";
    open_panel();
    for (CUG* m : {static_cast<CUG*>(control), static_cast<CUG*>(module)}) {
        const std::vector<CVisualOb*> rows = rows_of(face_of(m));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_NE(dynamic_cast<CMyOwnerDrawn*>(rows[1]), nullptr) << "a window, after the title";
    }
    // Lets the paints caused by opening finish, so the counts taken next are a settled baseline.
    qv::gui::pump();
    const int control_paints = control->paints, module_paints = module->paints;
    ASSERT_GT(control_paints, 0);
    control->Refresh();
    module->Refresh();
    qv::gui::pump();
    // Only growth is checked, since one refresh may lead to more than one paint.
    EXPECT_GT(control->paints, control_paints);
    EXPECT_GT(module->paints, module_paints);
}

TEST_F(SelfDrawing, AFeedbackDelayShowsItsPlugsInAStructureWindowOnly) {
    CUG* delay = add("Feedback Delay");
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->CreateVisual(VIEW_PANEL), nullptr) << "no panel face";

    structure_window w;
    ASSERT_TRUE(w.CreateIn(static_cast<CWnd*>(nullptr), CRect(50, 50, 250, 200), WS_POPUP | WS_VISIBLE));
    auto* face = dynamic_cast<Ctl_Wnd*>(delay->CreateVisual(VIEW_STRUCTURE));
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->TestFlags(VF_STRUCTURE_WINDOW));
    w.AdoptChild(face, false);
    w.Open();
    qv::gui::pump();
    std::vector<std::string> labels;
    for (CPlugWnd* label : find<CPlugWnd>(face)) labels.emplace_back(label->GetPlug()->GetName().c_str());
    // The order counts as well as the names, because whole vectors are compared.
    EXPECT_EQ(labels, (std::vector<std::string>{"Audio In", "Audio Out", "Delay Time Out"}));
    // Filled with the button face where nothing covers it.
    const CRect r = face->GetRect();
    // The right and bottom edges lie outside a rectangle, so right - 3 is two pixels in from the
    // last column.
    const CBitmap picture = qv::gui::snapshot(w.GetSafeHwnd());
    EXPECT_EQ(picture.GetPixel(r.right - 3, r.bottom - 3), qv::gui::pixel_from_colour(GetSysColor(COLOR_BTNFACE)));

    // A container's box opens the container's own structure view.
    CUG* inner = add("Container");
    inner->SetTitle("Inner");
    auto* inner_face = dynamic_cast<Ctl_Wnd*>(inner->CreateVisual(VIEW_STRUCTURE));
    ASSERT_NE(inner_face, nullptr);
    // The window is already open by now, so the added face has to be opened by itself.
    w.AdoptChild(inner_face, false);
    inner_face->Open();
    // Two presses at one point lead to a single view request, recorded with the view kind and the
    // container's title.
    inner_face->OnLButtonDown(0, 4, 4);
    inner_face->OnLButtonDown(0, 4, 4);
    ASSERT_EQ(doc.views.size(), 1u);
    EXPECT_EQ(doc.views[0], (std::pair<int, std::string>{VIEW_STRUCTURE, "Inner"}));
    w.Close();
}
