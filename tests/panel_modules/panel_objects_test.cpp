// Panel-object modules: the feature plugs a new one makes from its widget
// (and a loaded one keeps), the widget bound to them on the panel, plugs
// for features a widget gains, the panel rectangle's notices, and the
// control group: its children read, set up and deleted with it, exclusive
// selection, and stored groups and records that fail the load.
#include "document/CPlugFeature.h"
#include "document/control.h"
#include "document/document_file_version.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "panel/CMyBmpCtrl2.h"
#include "panel/CMyBmpCtrlTinted.h"
#include "panel/control_frame2.h"
#include "panel_modules/control_group_ob.h"
#include "panel_modules/control_ob_kinds.h"
#include "tests/panel_modules/panel_module_fixture.h"
#include "tools/patchwriter/patch_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace panel_module_test;

namespace {

// Keeps only the codes, in the order they arrive, so a test can compare a module's whole
// notification history with one expected vector. A test whose module lives on removes the log
// before it goes out of scope, since the module would otherwise still be notifying a destroyed
// object.
struct code_log : Notifiable {
    std::vector<int> codes;
    void OnNotify(Notifier*, int code, intptr_t) override { codes.push_back(code); }
};

// Keeps the order of GetPlugs() and skips plugs of any other class, so the result can be shorter
// than the module's plug list. The pointers still belong to the module and dangle once it or the
// plug is removed.
std::vector<CPlugFeature3*> feature_plugs(CUG* m) {
    std::vector<CPlugFeature3*> out;
    for (CPlug2* p : m->GetPlugs())
        if (auto* f = dynamic_cast<CPlugFeature3*>(p)) out.push_back(f);
    return out;
}

// A widget whose features the test sets: "F0", "F1", ..., the even ones
// float outputs, the odd ones text inputs.
struct feature_widget : CPaintObject, has_features {
    explicit feature_widget(int count) : count(count) {}
    // An index outside 0..count-1 returns false. Index 0 gives "F0", a float output, and index 1
    // gives "F1", a text input whose metadata is "wav". The even features share one control and
    // the odd ones another, so the names, not the values, tell two features of a kind apart.
    bool GetFeature(int index, feature_description& d) override {
        if (index < 0 || index >= count) return false;
        const CString name = CString::Formatted("F%d", index);
        if (index % 2 == 0) {
            d.SetControl(name, DT_FLOAT, &out);
            d.output = true;
        } else {
            d.SetControl(name, DT_TEXT, &in, "wav");
        }
        return true;
    }
    int count;
    control_std<float, MetaData_float> out;
    control_std<CString, MetaData_filename> in;
};

// The widget copies the count when it is made, so a new value of the field shows only in a widget
// created afterwards.
struct growing_ob : control_ob {
    CVisualOb* CreateControl() override { return new feature_widget(features); }
    int features = 3;
};

// The content form's objects (as many as it holds), read back one after
// another.
std::vector<std::unique_ptr<CObject>> read_content(const std::string& content, int objects = 1) {
    // The version written here and the one given to document_version_scope below must stay the
    // same number. The bytes are declared before the file and the archive because both read from
    // them until the function ends.
    const std::vector<uint8_t> bytes = qv::patch::write_patch(R"({"version": 110000, "content": )" + content + "}");
    CMemFile file(const_cast<uint8_t*>(bytes.data()), bytes.size());
    CArchive ar(&file, CArchive::load);
    document_version_scope scope(110000);
    std::vector<std::unique_ptr<CObject>> read;
    try {
        while (static_cast<int>(read.size()) < objects) read.emplace_back(ar.ReadObject(nullptr));
    } catch (...) {
        // Releases the objects in the order they were read, while the archive still exists, and
        // then lets the caller see the archive's own exception.
        for (auto& r : read) r.reset();
        throw;
    }
    // Reached only when every object was read: frees what the records created but no owner took
    // over.
    ar.DeleteUnclaimed();
    return read;
}

// A panel object's record: the module part and the panel-object fields.
std::string object_record(const char* cls, const char* type, const std::string& more = "",
                          const std::string& plugs = "[]") {
    // The arguments are spliced in unescaped. A non-empty "more" has to begin with its own comma,
    // as in ', "id": "x"', and "plugs" has to be a complete JSON array.
    return std::string(R"({"class": ")") + cls + R"(", "type": ")" + type + R"(", "plugs": )" + plugs +
           R"(, "title": "T", "panel_rect": [1, 2, 3, 4])" + more + "}";
}

class PanelObjects : public panel_rig {};

} // namespace

TEST_F(PanelObjects, ANewTintedImageHasAPlugPerFeatureOfItsWidgetInFeatureOrder) {
    CUG* tinted = add("Tinted Image");
    ASSERT_NE(dynamic_cast<control_ob_bitmap_tinted*>(tinted), nullptr);
    // A second widget, never attached to the module, supplies the expected features.
    CMyBmpCtrlTinted widget;
    std::vector<CPlugFeature3*> plugs = feature_plugs(tinted);
    // Equal sizes mean that the module has no plug of another class, so position i in the list can
    // be matched with the i-th feature.
    ASSERT_EQ(plugs.size(), tinted->GetPlugs().size());
    feature_iterator it(&widget);
    size_t i = 0;
    for (it.First(); !it.IsDone(); it.Next(), ++i) {
        // Stops before plugs[i] is read past the end when the widget has more features than the
        // module has plugs. The comparison after the loop catches the opposite case.
        ASSERT_LT(i, plugs.size());
        const feature_description& d = *it.CurrentItem();
        SCOPED_TRACE(d.name.c_str());
        // The plug has to carry the widget's own index, not merely stand at the right position.
        EXPECT_EQ(plugs[i]->GetFeatureIndex(), it.Index());
        EXPECT_EQ(plugs[i]->GetName(), d.name);
        EXPECT_EQ(plugs[i]->GetDatatype(), d.datatype);
        EXPECT_EQ(plugs[i]->GetDirection(), d.output ? DR_OUT : DR_IN);
        EXPECT_EQ(plugs[i]->IsRelay(), d.output);
        EXPECT_EQ(plugs[i]->GetListText(), d.metadata);
    }
    EXPECT_EQ(i, plugs.size());
    EXPECT_EQ(tinted->FindPlugByName("Animation Position")->GetDirection(), DR_OUT);
    EXPECT_EQ(tinted->FindPlugByName("Hue")->GetDirection(), DR_IN);

    // Its own features are those plugs: an output's relay as a control end,
    // an input's value end as a variable.
    feature_description out, in;
    ASSERT_TRUE(tinted->GetFeature(0, out));
    EXPECT_NE(out.control, nullptr);
    EXPECT_EQ(out.variable, nullptr);
    ASSERT_TRUE(tinted->GetFeature(1, in));
    // Compared by pointer: the feature hands out the plug's own value holder, not a copy of its
    // value.
    EXPECT_EQ(in.variable, tinted->FindPlugByName("Filename")->GetValueHolder());
    EXPECT_EQ(in.metadata, "bmp");
    // The first index past the last plug must be refused.
    EXPECT_FALSE(tinted->GetFeature(static_cast<int>(plugs.size()), in));
}

TEST_F(PanelObjects, AStoredImageKeepsItsPlugsAndItsWidgetShowsTheirValues) {
    // One stored plug: set-up adds none for the widget's other features.
    std::vector<std::unique_ptr<CObject>> read = read_content(
        "[{\"object\": " +
        object_record("control_ob_bitmap", "Image", "",
                      R"([{"class": "CPlugFeature3", "feature": 1, "name": "Filename",
                          "datatype": 1, "list": "bmp", "value": "knob_med"}])") +
        "}]");
    ASSERT_EQ(read.size(), 1u);
    auto* image = dynamic_cast<control_ob_bitmap*>(read[0].get());
    ASSERT_NE(image, nullptr);
    // The argument is true for an object read from a record, where the new objects in the tests
    // below pass false. A new Image would get a plug for each feature of its widget; this one
    // keeps the single plug it was stored with.
    image->Setup(true);
    EXPECT_EQ(image->GetPlugs().size(), 1u);
    EXPECT_EQ(image->GetRect(VIEW_PANEL), CRect(1, 2, 3, 4));

    // Through the patch tool: the stored value reaches the panel's widget.
    load(R"({"patch": {"modules": [{"type": "Container", "title": "Panel", "modules": [
        {"id": "i", "type": "Image", "title": "Knob", "values": {"Filename": "knob_med"},
         "panel_rect": [10, 10, 20, 20]},
        {"type": "Joystick Image", "title": "Stick"}]}]}})");
    CUG* knob = module_titled("Knob");
    ASSERT_NE(knob, nullptr);
    // Counted before the panel opens, so that the same count afterwards shows that creating and
    // binding the widget added no plug.
    const size_t stored = knob->GetPlugs().size();
    EXPECT_EQ(stored, 4u) << "the image widget's four features";
    open_panel();
    auto* widget = find_one<CMyBmpCtrl2>(face_of(knob));
    ASSERT_NE(widget, nullptr);
    ASSERT_NE(widget->GetImage(), nullptr) << "the stored file name reached the widget";
    // last_frame is an index counted from 0, so the number of frames is one more.
    EXPECT_EQ(widget->GetImage()->last_frame + 1, face_skin::knob_frames);
    EXPECT_EQ(face_of(knob)->GetRect().TopLeft(), CPoint(10, 10));
    EXPECT_EQ(knob->GetPlugs().size(), stored);
    EXPECT_NE(find_one<CMyBmpCtrl2>(face_of(module_titled("Stick"))), nullptr);
}

// Set-up gives the plugs indices 0, 1 and 2. Once F1 is removed the highest index left is still 2,
// so a widget with five features adds 3 and 4 only, and the gap at 1 stays open. A plug that was
// removed on purpose therefore does not come back.
TEST_F(PanelObjects, AWidgetThatGainsFeaturesAddsPlugsAboveTheHighestIndexOnly) {
    growing_ob ob;
    ob.Setup(false);
    ASSERT_EQ(ob.GetPlugs().size(), 3u);
    EXPECT_EQ(feature_plugs(&ob)[0]->GetDirection(), DR_OUT);
    EXPECT_EQ(feature_plugs(&ob)[1]->GetListText(), "wav");
    ob.RemovePlug(ob.FindPlugByName("F1"));
    // Must change before OnFeaturesChanged, which can only find the features of a widget made with
    // the new count.
    ob.features = 5;
    ob.OnFeaturesChanged();
    std::vector<std::string> names;
    for (CPlug2* p : ob.GetPlugs()) names.emplace_back(p->GetName().c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"F0", "F2", "F3", "F4"}));
    // The highest index is now 4, the last of the five features, so a second call has nothing to
    // add.
    ob.OnFeaturesChanged();
    EXPECT_EQ(ob.GetPlugs().size(), 4u) << "nothing new";
}

TEST_F(PanelObjects, AControlWithoutAWidgetHasNoPlugsAndAnEmptyFrame) {
    control_ob plain;
    plain.Setup(false);
    EXPECT_TRUE(plain.GetPlugs().empty());
    auto* frame = dynamic_cast<control_frame2*>(plain.CreateVisual(VIEW_PANEL));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetPreferredSize(), CSize(20, 20));
    EXPECT_EQ(frame->GetChild(), nullptr);
    // The test owns the visual, because it was never put on a panel.
    delete frame;
    // Storing such a control has to throw. The file and the archive live inside the statement, so
    // they are unwound together with the exception.
    EXPECT_THROW(
        {
            CMemFile file;
            CArchive ar(&file, CArchive::store);
            plain.Serialize(ar);
        },
        CArchiveException);
}

TEST_F(PanelObjects, TheSamePanelRectangleNotifiesNothingAndANewOneCode35) {
    for (const char* type : {"Image", "Paged Group", "Control Group"}) {
        SCOPED_TRACE(type);
        CUG* m = add(type);
        // Taken from the module itself, so the first SetRect changes nothing whatever rectangle
        // the type starts with.
        const CRect r = m->GetRect(VIEW_PANEL);
        code_log log;
        m->AddListener(&log);
        m->SetRect(VIEW_PANEL, r);
        EXPECT_TRUE(log.codes.empty());
        m->SetRect(VIEW_PANEL, CRect(5, 6, 7, 8));
        // The braces make a vector with one element, this code, so a second notification would
        // fail the comparison too.
        EXPECT_EQ(log.codes, std::vector<int>{NOTIFY_MOVED});
        EXPECT_EQ(m->GetRect(VIEW_PANEL), CRect(5, 6, 7, 8));
        // The log dies at the end of this pass while the module stays in the document.
        m->RemoveListener(&log);
    }
}

TEST_F(PanelObjects, AControlGroupSetsUpItsChildrenAndDeletesThemWithItself) {
    load(R"({"patch": {"modules": [{"type": "Container", "title": "Panel", "modules": [
        {"type": "Image", "title": "Other"},
        {"type": "Control Group", "title": "Group", "children": [
          {"type": "Image", "title": "A", "values": {"Filename": "knob_med"}},
          {"type": "Text Entry2", "title": "B"},
          {"type": "List Entry2", "title": "C", "panel_rect": [3, 4, 50, 20]}]}]}]}})");
    auto* group = dynamic_cast<control_group_ob*>(module_titled("Group"));
    ASSERT_NE(group, nullptr);
    // The loop and the lookups below index the children directly, so a wrong count has to end the
    // test here.
    ASSERT_EQ(group->GetChildren().size(), 3u);
    const char* titles[] = {"A", "B", "C"};
    for (size_t i = 0; i < 3; ++i) {
        control_ob_base* c = group->GetChildren()[i];
        EXPECT_EQ(c->GetTitle(), titles[i]);
        // The group owns its children, yet their parent is the container around it. The cast makes
        // both sides pointers to the same base class.
        EXPECT_EQ(c->GetParent(), static_cast<doc_parent*>(box)) << "in the group's container";
    }
    // Set up: the stored value is in the value end the widget binds to.
    CPlug2* file = group->GetChildren()[0]->FindPlugByName("Filename");
    EXPECT_EQ(feature_value_text(file->GetValueHolder()), "knob_med");
    EXPECT_EQ(group->GetChildren()[2]->GetRect(VIEW_PANEL), CRect(3, 4, 50, 20));

    // Selected alone: the others are deselected before the group hears it.
    CUG* other = module_titled("Other");
    // Selected without touching other selections, to give the group's exclusive selection
    // something to deselect. The listeners are attached only afterwards, so this change is not in
    // the log.
    other->SetSelected(true, false);
    // One log listens to both modules, which is what makes the order between them visible. The
    // cast to CDocOb holds only because it is attached to nothing but document objects.
    struct order_log : Notifiable {
        std::vector<std::string> seen;
        void OnNotify(Notifier* n, int code, intptr_t) override {
            if (code == NOTIFY_SELECTION) seen.push_back(static_cast<CDocOb*>(n)->GetTitle().c_str());
        }
    } order;
    other->AddListener(&order);
    group->AddListener(&order);
    group->SetSelected(true, true);
    EXPECT_FALSE(other->IsSelected());
    EXPECT_TRUE(group->IsSelected());
    EXPECT_EQ(order.seen, (std::vector<std::string>{"Other", "Group"}));
    other->RemoveListener(&order);
    group->RemoveListener(&order);

    // Each child gets its own log. They are held by pointer because the children keep the log's
    // address, which must not move when the vector grows.
    std::vector<std::unique_ptr<code_log>> logs;
    for (control_ob_base* c : group->GetChildren()) {
        logs.push_back(std::make_unique<code_log>());
        c->AddListener(logs.back().get());
    }
    // The group and its children are gone after this, so the checks that follow use only the logs
    // and a fresh lookup by title.
    group->Delete();
    for (auto& l : logs) EXPECT_EQ(l->codes, std::vector<int>{NOTIFY_LEAVING}) << "each child went";
    EXPECT_EQ(module_titled("Group"), nullptr);
}

TEST_F(PanelObjects, DamagedPanelObjectRecordsFailTheLoadWithTheArchivesError) {
    // The id lets a later record refer to this same object, as the second group does in the case
    // of the borrowed child.
    const std::string image = object_record("control_ob_bitmap", "Image", R"(, "id": "x")");
    const struct {
        const char* what;
        std::string content;
        CArchiveException::Cause cause;
        // The borrowed child needs two reads: the first group loads and takes the image, and the
        // error comes only when the second group refers to it.
        int objects = 1;
    } cases[] = {
        {"records without their -1",
         "[{\"object\": " + object_record("control_ob_bitmap", "Image", R"(, "records": [[1, 2, 3]], "terminated": false)") +
             "}]",
         CArchiveException::endOfFile},
        {"a child owned by another group",
         "[{\"object\": " + object_record("control_group_ob", "Control Group", ", \"children\": [" + image + "]") +
             "}, {\"object\": " +
             object_record("control_group_ob", "Control Group", R"(, "children": [{"ref": "x"}])") + "}]",
         CArchiveException::badIndex, 2},
        {"a child of another class",
         "[{\"object\": " +
             object_record("control_group_ob", "Control Group",
                           R"(, "children": [{"class": "CUG", "type": "Image", "plugs": []}])") +
             "}]",
         CArchiveException::badClass},
        {"the group as its own child",
         "[{\"object\": " +
             object_record("control_group_ob", "Control Group", R"(, "id": "g", "children": [{"ref": "g"}])") + "}]",
         CArchiveException::badIndex},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only CArchiveException is caught, so an exception of another type also fails the test
        // instead of passing as a refused load.
        try {
            read_content(c.content, c.objects);
            ADD_FAILURE() << "loaded";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << e.what();
            EXPECT_STRNE(e.what(), "");
        }
    }
    // A well-formed record with its records loads; the object it names is
    // not kept (nobody claims it, so the load frees it).
    EXPECT_EQ(read_content("[{\"object\": " +
                           object_record("control_ob_bitmap", "Image",
                                         R"(, "records": [[1, 2, 3], [4, 5, 6]],
                                            "reference": {"class": "CUG", "type": "Image", "plugs": []})") +
                           "}]")
                  .size(),
              1u);
}
