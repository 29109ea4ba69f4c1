// Stored records of modules, plugs and wires, written with the patch tool:
// version gates, and how a read document is made consistent (wire lists
// and wire ends agree, twins point at each other, bad plug entries).
#include "document/CLine.h"
#include "document/CLine2.h"
#include "document/CPlug2.h"
#include "document/CPlugFeature.h"
#include "document/CPlugIO2.h"
#include "document/CPlugNameable.h"
#include "document/CUG.h"
#include "document/document_file_version.h"
#include "document/control.h"
#include "document/variable.h"
#include "engine/ModuleRegistry.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "tools/patchwriter/patch_writer.h"

#include "tests/document/plugs_fixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace plug_test;

namespace {

// The top-level objects of an archive written from a description, read as
// a document of its version, then the objects nobody claimed (wires
// outside a container), which are also listed in unclaimed. All are owned
// here, as a loader owns them.
struct loaded {
    // Owns the top-level objects first, in file order, then the unclaimed ones; a test that lets
    // an object delete itself has to release its entry here first.
    std::vector<std::unique_ptr<CObject>> objects;
    // The same pointers as at the end of objects, without ownership. They dangle once the object
    // is gone.
    std::vector<CObject*> unclaimed;
    // Bytes not consumed by the read. Zero shows that the reader took exactly the fields which the
    // writer stored for that version.
    uint64_t left = 0;

    // Gives null when the object is of another class, and throws when the index is past the end.
    // Base classes work too, so a CPlugIO2 can be fetched as a CPlug2.
    template <class T> T* at(size_t i) const { return dynamic_cast<T*>(objects.at(i).get()); }
};

// Writes the description to bytes and reads count top-level objects back. The count has to match
// the number of "object" entries: too few leaves bytes over, which shows in left.
loaded load(const std::string& json, int count) {
    register_test_types();
    // The version is taken from the description itself, so the writer and the reader work with the
    // same version gates.
    const int version = static_cast<int>(qv::json::parse(json).find("version")->as_int());
    std::vector<uint8_t> bytes = qv::patch::write_patch(json);
    // The file works on the memory of bytes, which is declared earlier and therefore outlives both
    // the file and the archive.
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    // Has to be in force before the first ReadObject, because the records are read according to
    // the document version.
    document_version_scope scope(version);
    loaded r;
    for (int i = 0; i < count; ++i) r.objects.emplace_back(ar.ReadObject(nullptr));
    // Asked for after the last object is read, since a later module can still claim a plug that
    // was first met inside a wire.
    r.unclaimed = ar.TakeUnclaimed();
    for (CObject* o : r.unclaimed) r.objects.emplace_back(o);
    r.left = ar.GetBytesLeft();
    return r;
}

// Opens the description: v(7) gives {"version": 7, "content": [. The text appended by the caller
// has to close it with ]}.
std::string v(int version) {
    return "{\"version\": " + std::to_string(version) + ", \"content\": [";
}

} // namespace

// Loads the same two modules at versions on both sides of the gates. Fields that a row leaves out
// must come back as defaults: no module type, or a rectangle of 0, 0, 20, 20.
TEST(DocModuleArchive, ModuleAndWireRecordsAtVersions7_36And37) {
    struct row {
        int version;
        // This and the next two members are pieces of JSON pasted into the description, so a piece
        // that isn't empty ends with its own comma.
        const char* module_type; // the fields that give the type
        const char* wire_type;
        const char* rect;
        Module_Info* expected_type;
        CRect expected_rect;
    } rows[] = {
        {7, R"("legacy_index": 3,)", "", "", type("Container"), CRect(0, 0, 20, 20)},
        {36, "", "", "", nullptr, CRect(0, 0, 20, 20)},
        {37, R"("legacy_index": 3,)", R"("legacy_index": 42,)", R"("rect": [5, 6, 70, 80],)",
         type("Container"), CRect(5, 6, 70, 80)},
    };
    for (const row& r : rows) {
        // Wire lists are part of the plug record from version 36 on. The version 7 row has no wire
        // at all and checks only the modules and their plugs.
        const bool lists = r.version >= 36;
        // Module A's output feeds module B's input; the wire is first met in
        // A's plug's wire list and ends on a plug that B's list claims later.
        std::string wires_a = lists ? std::string(R"(, "wires": [{"class": "CLine2", "id": "w", )") +
                                          r.wire_type +
                                          R"( "source": {"ref": "out"}, "destination": {"class": "CPlug2",
                                          "id": "in", "pin": 0, "value": "0.5", "wires": [{"ref": "w"}]}}])"
                                    : "";
        std::string json = v(r.version) + R"({"object": {"class": "CUG", )" + r.module_type + r.rect +
                           R"( "title": "A", "switched_off": 1, "plugs": [
                              {"class": "CPlug2", "id": "out", "pin": 2, "value": "x")" +
                           wires_a + "}]}}";
        // With wire lists, B's plug was already written in full inside the wire, so B only refers
        // to it. Without them B has to store the plug itself.
        json += std::string(R"(, {"object": {"class": "CUG", "title": "B", "plugs": [)") +
                (lists ? R"({"ref": "in"})" : R"({"class": "CPlug2", "pin": 0, "value": "0.5"})") + "]}}]}";
        // The count is 2 because the wire is nested in A's plug; it is not a top-level object and
        // arrives through unclaimed.
        loaded got = load(json, 2);
        auto* a = got.at<CUG>(0);
        auto* b = got.at<CUG>(1);
        ASSERT_TRUE(a && b) << r.version;
        EXPECT_EQ(got.left, 0u) << r.version;
        EXPECT_EQ(a->GetModuleType(), r.expected_type) << r.version;
        EXPECT_EQ(a->GetRect(VIEW_STRUCTURE), r.expected_rect) << r.version;
        EXPECT_EQ(a->GetTitle(), "A");
        EXPECT_TRUE(a->GetOwnSwitchOff());
        EXPECT_FALSE(b->GetOwnSwitchOff());
        ASSERT_EQ(a->GetPlugCount(), 1);
        // The owner isn't in the description; the module that lists a plug has to become its owner
        // during the load.
        EXPECT_EQ(a->GetPlugAt(0)->GetOwner(), a);
        EXPECT_EQ(a->GetPlugAt(0)->GetPinIndex(), 2);
        EXPECT_EQ(a->GetPlugAt(0)->GetValueText(), "x");
        ASSERT_EQ(b->GetPlugCount(), 1);
        EXPECT_EQ(b->GetPlugAt(0)->GetValueText(), "0.5");
        if (!lists) continue;
        // No container was read that could own the wire, so it has to be handed over here instead
        // of being lost.
        ASSERT_EQ(got.unclaimed.size(), 1u);
        auto* w = dynamic_cast<CLine2*>(got.unclaimed[0]);
        ASSERT_NE(w, nullptr);
        // Stored from 37 on (old number 42), given when not stored.
        EXPECT_EQ(w->GetModuleType(), type("Line")) << r.version;
        EXPECT_EQ(w->GetSource(), a->GetPlugAt(0));
        EXPECT_EQ(w->GetDestination(), b->GetPlugAt(0));
        EXPECT_EQ(b->GetPlugAt(0)->GetLines(), std::vector<CLine2*>{w});
        // A's plug had this wire in its stored list already. Setup must not register it a second
        // time, so the list below holds it exactly once.
        w->Setup(true);
        EXPECT_EQ(a->GetPlugAt(0)->GetLines(), std::vector<CLine2*>{w});
    }
}

TEST(DocModuleArchive, AfterALoadWireListsAndWireEndsAgree) {
    // P lists W1 (P to Q) and W2, whose destination is missing; Q lists W1
    // and W3, a wire between R and S that does not end on Q. Version 30
    // stores no wire lists: its wire W4 registers with its ends.
    loaded got = load(v(40) + R"(
        {"object": {"class": "CUG", "legacy_index": 3, "plugs": [{"class": "CPlug2", "id": "P", "pin": 2, "wires": [
            {"class": "CLine2", "id": "W1", "legacy_index": 42, "source": {"ref": "P"},
             "destination": {"class": "CPlug2", "id": "Q", "wires": [{"ref": "W1"},
                {"class": "CLine2", "id": "W3", "legacy_index": 42,
                 "source": {"class": "CPlug2", "id": "R", "pin": 2, "wires": [{"ref": "W3"}]},
                 "destination": {"class": "CPlug2", "id": "S", "wires": [{"ref": "W3"}]}}]}},
            {"class": "CLine2", "id": "W2", "legacy_index": 42, "source": {"ref": "P"}, "destination": null}]}]}},
        {"object": {"class": "CUG", "legacy_index": 3, "plugs": [{"ref": "Q"}]}},
        {"object": {"class": "CUG", "legacy_index": 3, "plugs": [{"ref": "R"}, {"ref": "S"}]}}]})",
                      3);
    auto* a = got.at<CUG>(0);
    auto* b = got.at<CUG>(1);
    auto* c = got.at<CUG>(2);
    ASSERT_TRUE(a && b && c);
    CPlug2* p = a->GetPlugAt(0);
    CPlug2* q = b->GetPlugAt(0);
    // W1, W2 and W3 were met inside plug records, and no container claims them.
    ASSERT_EQ(got.unclaimed.size(), 3u);
    // Q's stored list named W1 and W3, but the destination of W3 is S. The entry that disagrees
    // with the wire's own end is dropped before any Setup runs.
    ASSERT_EQ(q->GetLineCount(), 1) << "W3 does not end on Q";
    CLine2* w1 = q->GetLines()[0];
    EXPECT_EQ(c->GetPlugAt(0)->GetLineCount(), 1);
    // W2 is still here: its source really is P, so list and wire agree. Its missing destination is
    // dealt with by Setup, not by the read.
    ASSERT_EQ(p->GetLineCount(), 2);
    // Takes whichever entry isn't W1, so the test does not depend on the order of P's list.
    CLine2* w2 = p->GetLines()[0] == w1 ? p->GetLines()[1] : p->GetLines()[0];
    // Ownership has to be given up before the Setup loop, otherwise W2 would be deleted a second
    // time when got goes out of scope.
    for (auto& o : got.objects)
        if (o.get() == w2) o.release(); // it deletes itself
    // The loop runs over raw pointers and doesn't touch an entry again after its Setup, so W2 may
    // vanish on the way. From then on its entry in unclaimed must not be used.
    for (CObject* o : got.unclaimed) static_cast<CLine2*>(o)->Setup(true);
    // W2 went: only W1 is left on P.
    EXPECT_EQ(p->GetLines(), std::vector<CLine2*>{w1});
    EXPECT_EQ(w1->GetSource(), p);

    loaded old = load(v(30) + R"(
        {"object": {"class": "CUG", "plugs": [{"class": "CPlug2", "id": "O", "pin": 2}]}},
        {"object": {"class": "CUG", "plugs": [{"class": "CPlug2", "id": "I"}]}},
        {"object": {"class": "CLine2", "source": {"ref": "O"}, "destination": {"ref": "I"}}}]})",
                      3);
    // In this document the wire is a top-level object, stored after both plugs, so it can be
    // fetched by its index.
    auto* w4 = old.at<CLine2>(2);
    ASSERT_NE(w4, nullptr);
    // Nothing links the plug to the wire yet: the record has no wire list, and only Setup adds the
    // wire to the lists of both its ends.
    EXPECT_EQ(old.at<CUG>(0)->GetPlugAt(0)->GetLineCount(), 0);
    w4->Setup(true);
    EXPECT_EQ(old.at<CUG>(0)->GetPlugAt(0)->GetLines(), std::vector<CLine2*>{w4});
    EXPECT_EQ(old.at<CUG>(1)->GetPlugAt(0)->GetLines(), std::vector<CLine2*>{w4});
    // A wire to a plug no module holds goes as well.
    loaded orphan = load(v(30) + R"(
        {"object": {"class": "CUG", "plugs": [{"class": "CPlug2", "id": "O", "pin": 2}]}},
        {"object": {"class": "CLine2", "source": {"ref": "O"}, "destination": {"class": "CPlug2"}}}]})",
                         2);
    // release() leaves a null entry behind, so got's destructor has nothing to delete for the wire
    // and only index 0 is used afterwards.
    static_cast<CLine2*>(orphan.objects[1].release())->Setup(true); // deletes itself
    EXPECT_EQ(orphan.at<CUG>(0)->GetPlugAt(0)->GetLineCount(), 0);
}

TEST(DocModuleArchive, PlugListsKeepTheirOrderRefuseOtherObjectsAndBadPinsGetTheFallback) {
    loaded got = load(v(110000) + R"(
        {"object": {"class": "CUG", "type": "Plug Test", "plugs": [
            {"class": "CPlug2", "pin": 5}, {"class": "CPlug2", "pin": 1}, {"class": "CPlug2", "pin": 99},
            {"class": "CPlug2", "pin": -3}]}}]})",
                      1);
    auto* m = got.at<CUG>(0);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->GetPlugCount(), 4);
    // Pin 5 stands before pin 1, as stored: a load doesn't sort the plugs by pin index, unlike the
    // building of a new module.
    EXPECT_EQ(m->GetPlugAt(0)->GetName(), "Enum3 In");
    EXPECT_EQ(m->GetPlugAt(1)->GetName(), "Float In");
    // These places hold pins 99 and -3, one beyond each end of the type's pin list. The plugs are
    // kept, so the places of the others don't shift, but they get a stock description named "?".
    for (int i : {2, 3}) {
        CPlug2* bad = m->GetPlugAt(i);
        EXPECT_EQ(bad->GetName(), "?");
        EXPECT_EQ(bad->GetDirection(), DR_IN);
        EXPECT_EQ(bad->GetDatatype(), DT_AUDIO);
        EXPECT_EQ(bad->GetPinDescription().GetRangeText(), "-1");
        EXPECT_EQ(bad->GetFlags(), IO_AUDIO_INPUT);
        EXPECT_EQ(m->GetDspPinIndex(bad), -1) << "no DSP pin stands behind it";
    }

    // An object of another class in a plug list ends the whole load with an exception; it isn't
    // skipped, even though the entry before it was good.
    EXPECT_THROW(load(v(110000) + R"(
        {"object": {"class": "CUG", "type": "Plug Test", "plugs": [
            {"class": "CPlug2", "pin": 5}, {"class": "CUG", "type": "Plug Test"}]}}]})",
                      1),
                 CArchiveException);
}

TEST(DocModuleArchive, PassThroughRecordsTheirTypeGateAndTwinsThatDoNotPointBack) {
    // X names Y as its twin, but Y and Z are each other's twins. From
    // version 94962 the data type is stored.
    const char* old_body = R"(
        {"object": {"class": "CUG", "type": "Plug Test Box", "plugs": [
            {"class": "CPlugIO2", "id": "X", "name": "x", "direction": 1, "partner": {"ref": "Y"}},
            {"class": "CPlugIO2", "id": "Y", "name": "y", "direction": 0, "partner": {"ref": "Z"}}]}},
        {"object": {"class": "CUG", "type": "Plug Test IO", "plugs": [
            {"class": "CPlugIO2", "id": "Z", "name": "z", "direction": 1, "partner": {"ref": "Y"}}]}}]})";
    // The same plugs with data types added. 6 is an ordinary type, while 65535 checks that a large
    // stored number comes through unchanged.
    const char* new_body = R"(
        {"object": {"class": "CUG", "type": "Plug Test Box", "plugs": [
            {"class": "CPlugIO2", "id": "X", "name": "x", "direction": 1, "partner": {"ref": "Y"}, "datatype": 6},
            {"class": "CPlugIO2", "id": "Y", "name": "y", "direction": 0, "partner": {"ref": "Z"}, "datatype": 6}]}},
        {"object": {"class": "CUG", "type": "Plug Test IO", "plugs": [
            {"class": "CPlugIO2", "id": "Z", "name": "z", "direction": 1, "partner": {"ref": "Y"},
             "datatype": 65535}]}}]})";

    // 94961 is the last version without a stored data type, 94962 the first with one.
    loaded old = load(v(94961) + old_body, 2);
    auto* z_old = dynamic_cast<CPlugIO2*>(old.at<CUG>(1)->GetPlugAt(0));
    EXPECT_EQ(z_old->GetDatatype(), -1) << "not stored before 94962";
    loaded got = load(v(94962) + new_body, 2);
    CUG* box = got.at<CUG>(0);
    CUG* io = got.at<CUG>(1);
    auto* x = dynamic_cast<CPlugIO2*>(box->GetPlugAt(0));
    auto* y = dynamic_cast<CPlugIO2*>(box->GetPlugAt(1));
    auto* z = dynamic_cast<CPlugIO2*>(io->GetPlugAt(0));
    ASSERT_TRUE(x && y && z);
    // Read as a signed 16-bit number this would become -1 and look just like a type that was not
    // stored.
    EXPECT_EQ(z->GetDatatype(), 65535);
    EXPECT_EQ(y->GetDatatype(), DT_FLOAT);
    EXPECT_EQ(x->GetName(), "x");
    EXPECT_EQ(x->GetDirection(), DR_OUT);
    // Both modules are set up before the twins are checked, because the pair Y and Z lies across
    // the two.
    box->Setup(true);
    io->Setup(true);
    // X named Y, but Y names Z. A twin that doesn't point back is cleared, while the mutual pair
    // below stays intact.
    EXPECT_EQ(x->GetTwin(), nullptr);
    EXPECT_EQ(y->GetTwin(), z);
    EXPECT_EQ(z->GetTwin(), y);
    // Removing one of a pair takes the other.
    box->RemovePlug(y);
    // Z was the only plug of this module, so a count of 0 shows that it went together with Y.
    EXPECT_EQ(io->GetPlugCount(), 0);
}

TEST(DocModuleArchive, ResolvingACycleOfPassThroughPlugsEndsAtTheStart) {
    // S pairs with A; A feeds B; B's twin C feeds D; D's twin E feeds B
    // again: a loop that never leads back to S.
    loaded got = load(v(110000) + R"(
        {"object": {"class": "CPlugIO2", "id": "S", "direction": 0, "partner": {"ref": "A"}}},
        {"object": {"class": "CPlugIO2", "id": "A", "direction": 1, "partner": {"ref": "S"}, "wires": [{"ref": "W1"}]}},
        {"object": {"class": "CPlugIO2", "id": "B", "direction": 0, "partner": {"ref": "C"},
                    "wires": [{"ref": "W1"}, {"ref": "W3"}]}},
        {"object": {"class": "CPlugIO2", "id": "C", "direction": 1, "partner": {"ref": "B"}, "wires": [{"ref": "W2"}]}},
        {"object": {"class": "CPlugIO2", "id": "D", "direction": 0, "partner": {"ref": "E"}, "wires": [{"ref": "W2"}]}},
        {"object": {"class": "CPlugIO2", "id": "E", "direction": 1, "partner": {"ref": "D"}, "wires": [{"ref": "W3"}]}},
        {"object": {"class": "CLine2", "id": "W1", "type": "Line", "source": {"ref": "A"}, "destination": {"ref": "B"}}},
        {"object": {"class": "CLine2", "id": "W2", "type": "Line", "source": {"ref": "C"}, "destination": {"ref": "D"}}},
        {"object": {"class": "CLine2", "id": "W3", "type": "Line", "source": {"ref": "E"}, "destination": {"ref": "B"}}}]})",
                      9);
    // S is the first of nine top-level objects, six plugs followed by three wires. No module is
    // involved, so the plugs are resolved through their twins and wires alone.
    auto* start = got.at<CPlug2>(0);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(got.left, 0u);
    // The walk goes S, A, W1, B, C, W2, D, E, W3 and then meets B again. Checking only for a
    // return to S would never stop, so it has to notice any repeated plug and give back the start.
    EXPECT_EQ(CPlug2::ResolveModulePlug(start, 0), start);
    EXPECT_EQ(CPlug2::ResolveModulePlug(start, 1), start);
    // Pass-through plugs with nothing real behind them: the pass-through
    // flags.
    EXPECT_EQ(start->GetFlags(), 0x404C);
}

// Five plugs of several record classes in one module. Version 95162 is the first that stores the
// extra flags of a feature plug, so the second load uses 95161.
TEST(DocModuleArchive, ControlPlugAndFeatureRecords) {
    loaded got = load(v(95162) + R"(
        {"object": {"class": "CUG", "type": "Plug Test", "plugs": [
            {"class": "CPlugControled", "pin": 0, "value": "a.txt", "name": "File", "direction": 1, "datatype": 1,
             "list": "*.txt"},
            {"class": "CPlugControled", "pin": 0, "value": "2", "name": "Level", "direction": 0, "datatype": 5},
            {"class": "CPlugFeature", "name": "Mode", "direction": 0, "datatype": 0, "feature": 4, "list": "x,y",
             "extra_flags": 4096},
            {"class": "CPlugFeature3", "value": "1", "name": "Choice", "direction": 0, "datatype": 0, "list": "p,q,r",
             "relay": 0},
            {"class": "CPlugFeature3", "name": "Out", "direction": 1, "datatype": 6, "relay": 1}]}}]})",
                      1);
    CUG* m = got.at<CUG>(0);
    ASSERT_NE(m, nullptr);
    // The records follow one another without a gap, so a field read too much or too little in one
    // of them would upset the rest and rarely end at exactly zero.
    EXPECT_EQ(got.left, 0u);
    auto* file = dynamic_cast<CPlugControled*>(m->GetPlugAt(0));
    auto* level = dynamic_cast<CPlugControled*>(m->GetPlugAt(1));
    ASSERT_TRUE(file && level);
    // Pin 0's flags (the audio-input bit), a file name, an output holding
    // a value.
    EXPECT_EQ(file->GetFlags(), IO_AUDIO_INPUT | IO_FILENAME | IO_OUTPUT_VALUE);
    EXPECT_TRUE(file->IsFileName());
    EXPECT_EQ(file->GetFileFilter(), "*.txt");
    EXPECT_EQ(file->GetName(), "File");
    // The holder's class shows what was chosen from the stored fields: this output gets a plain
    // text variable with file name data.
    EXPECT_NE((dynamic_cast<variable<CString, MetaData_filename>*>(file->GetValueHolder())), nullptr);
    EXPECT_EQ(level->GetFlags(), IO_AUDIO_INPUT);
    // The input gets a relay around a float instead of a plain variable.
    EXPECT_NE((dynamic_cast<control_relay<float, MetaData_float>*>(level->GetValueHolder())), nullptr);
    level->SetValueNormalised(0.25f);
    // The holder's range is 0..10, so 0.25 becomes 2.5.
    EXPECT_EQ(level->GetValueText(), "2.5");

    auto* mode = dynamic_cast<CPlugFeature*>(m->GetPlugAt(2));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->GetFeatureIndex(), 4);
    EXPECT_EQ(mode->GetExtraFlags(), 4096u);
    // The stored extra flags are combined with the feature flag, not replaced by it.
    EXPECT_EQ(mode->GetFlags(), 4096 | IO_UI_FEATURE);
    auto* choice = dynamic_cast<CPlugFeature3*>(m->GetPlugAt(3));
    // Data type 0 together with a list makes a short-valued enum holder, which also has to receive
    // the list.
    auto* enum_holder = dynamic_cast<variable<short, MetaData_enum>*>(choice->GetValueHolder());
    ASSERT_NE(enum_holder, nullptr);
    EXPECT_EQ(enum_holder->GetEnumList(), "p,q,r");
    EXPECT_TRUE(dynamic_cast<CPlugFeature3*>(m->GetPlugAt(4))->IsRelay());

    // Before 95162 the extra flags are not stored.
    loaded old = load(v(95161) + R"(
        {"object": {"class": "CPlugFeature2", "name": "M", "feature": 1}}]})",
                      1);
    // If the reader expected the extra flags here too, it would run past the end of the record.
    EXPECT_EQ(old.left, 0u);
    EXPECT_EQ(old.at<CPlugFeature>(0)->GetExtraFlags(), 0u);
    EXPECT_EQ(old.at<CPlugFeature>(0)->GetName(), "M");
}

TEST(DocModuleArchive, OldWindowObjectRecordsBeforeAndFromVersion8) {
    for (int version : {7, 8}) {
        // The field is put into the description only from version 8 on; a version 7 record begins
        // directly with the rectangle.
        const std::string leading = version >= 8 ? R"("leading": 5, )" : "";
        loaded got = load(v(version) + R"({"object": {"class": "CGraphicObject", )" + leading +
                              R"("rect": [1, 2, 30, 40]}}]})",
                          1);
        auto* g = got.at<CGraphicObject>(0);
        ASSERT_NE(g, nullptr) << version;
        // Without a stored value the member reads -1, which keeps it apart from a stored 5 or 0.
        EXPECT_EQ(g->GetLeading(), version >= 8 ? 5 : -1) << version;
        EXPECT_EQ(g->GetWindowRect(), CRect(1, 2, 30, 40)) << version;
        EXPECT_EQ(got.left, 0u) << version;
    }
}
