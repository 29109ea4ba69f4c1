/*
 * Gives a slider module a panel face made of a label, a knob, an edit box and a list, and
 * registers the module's class and type. CreateVisual builds the face for the panel view alone;
 * the face adds its parts when it opens, and those showing a value work on the same CTestKnob.
 */
#include "tests/shell/test_knob_fixture.h"

#include "engine/ModuleRegistry.h"
#include "engine/module_binding.h"
#include "modules/controls/ug_slider.h"
#include "panel/CMyBmpCtrl.h"
#include "panel/CMyCombobox.h"
#include "panel/CMyEdit.h"
#include "panel/CMyTextLabel.h"
#include "panel/CPaintObject.h"
#include "panel/control_mapper_bmc_param.h"

#include <mutex>

QV_IMPLEMENT_SERIAL(CTestKnob, Ctl_Slider, 1)

namespace {

using namespace test_knob_layout;

// The face: built when it opens, at the module's panel rect.
class test_knob_face : public CPaintObject {
public:
    explicit test_knob_face(CTestKnob* knob) : CPaintObject(knob), knob_(knob) {}
    // Closing and deleting must happen here: by the time the base destructor runs, children_ is
    // gone and CreateChildIterator no longer reaches this class.
    ~test_knob_face() override {
        Close();
        DeleteOwnedChildren();
    }
    it_visual_ob* CreateChildIterator() override { return new it_visual_ob_list(children_); }
    CSize GetPreferredSize() override { return GetRect().Size(); }

    void Open() override {
        // Opening an open face would add the listener and all four parts a second time.
        if (IsOpen()) return;
        static_cast<CUG*>(knob_)->AddListener(this); // the module's listeners, not the parameter's
        const int width = GetRect().Width();
        auto* label = new CMyTextLabel(knob_->GetTitle(), CRect(0, 0, width, label_height), true);
        place(label, label->GetRect());
        auto* knob = new CMyBmpCtrl("knob", new control_mapper_bmc_param(knob_));
        place(knob, CRect(CPoint(0, knob_top), knob->GetPreferredSize()));
        auto* edit = new CMyEdit(DT_DOUBLE);
        edit->Watch(knob_);
        place(edit, CRect(fields_left, knob_top, fields_left + field_width, knob_top + 20));
        auto* list = new CMyCombobox(CRect());
        list->Watch(knob_->FindParameter("Appearance", false));
        // The list runs from y 44 to 64, six below the edit box, which ends at 38; both span x 56
        // to 146.
        place(list, CRect(fields_left, knob_top + 26, fields_left + field_width, knob_top + 46));
        // Comes last, so the base class opens with every part already adopted and placed.
        CPaintObject::Open();
    }

private:
    void place(CVisualOb* child, const CRect& r) {
        AdoptChild(child, false);
        child->SetRect(r);
    }

    CTestKnob* knob_;
    visual_ob_list children_;
};

} // namespace

CVisualOb* CTestKnob::CreateVisual(int view_kind) {
    if (view_kind != VIEW_PANEL) return Ctl_Slider::CreateVisual(view_kind);
    auto* face = new test_knob_face(this);
    face->SetFlags(VF_OWNED_BY_PARENT, true);
    return face;
}

void register_test_knob() {
    static std::once_flag once;
    std::call_once(once, [] {
        CRuntimeClass::Register(QV_RUNTIME_CLASS(CTestKnob));
        ModuleRegistry& r = ModuleRegistry::Instance();
        // A second pass would hand the registry another Module_Info for the same type, hence the
        // once flag.
        r.RegisterModule(new Module_Info("Test Knob", "", 0, 0, &make_doc_object<CTestKnob>,
                                         &make_dsp_object<ug_slider>, MT_PANEL_VIEW | MT_STRUCTURE_VIEW, "", -1,
                                         &list_dsp_pins<ug_slider>));
    });
}
