// The patch manager: programs, names, keys, the document record and the
// round trip of a program change from a foreign thread.

#include "document/CPatchManager.h"
#include "document/CDocOb.h"
#include "document/PatchParameter.h"
#include "document/document_file_version.h"
#include "document/dsp_patch_manager.h"
#include "engine/helpers.h"
#include "engine/my_msg_que_stream.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/random.h"
#include "tests/document/patch_rig_fixture.h"
#include "tools/patchwriter/patch_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using namespace patch_test;

// Default names count from one and pad the number to three places, so program 0 is "Patch   1" and
// program 127 is "Patch 128".
TEST(PatchManager, DefaultProgramNames) {
    CPatchManager m;
    EXPECT_EQ(m.GetProgramName(0), "Patch   1");
    EXPECT_EQ(m.GetProgramName(9), "Patch  10");
    EXPECT_EQ(m.GetProgramName(127), "Patch 128");
    m.SetCurrentProgram(9);
    m.SetProgramName("Lead"); // -1: the current program
    EXPECT_EQ(m.GetProgramName(), "Lead");
    EXPECT_EQ(m.GetProgramName(9), "Lead");
    // The bank holds programs 0 to 127, so 128 is the first index outside it.
    m.SetProgramName("Out", 128); // outside the bank: ignored
    EXPECT_FALSE(m.HasProgramName(128));
}

TEST(PatchManager, CurrentProgramIsKeptToTheBank) {
    CPatchManager m;
    // An index outside the bank is moved to the nearest end, unlike a name for such an index,
    // which is dropped.
    m.SetCurrentProgram(500);
    EXPECT_EQ(m.GetCurrentProgram(), 127);
    m.SetCurrentProgram(-3);
    EXPECT_EQ(m.GetCurrentProgram(), 0);
}

TEST(PatchManager, KeysStayUnique) {
    CPatchManager m;
    // The test never deletes what it adds: AddParameter takes the object over, and the pointer
    // stays usable while the manager lives.
    auto* a = new PatchParameterInt(1);
    a->SetKey(77);
    ASSERT_TRUE(m.AddParameter(a));
    EXPECT_EQ(a->GetKey(), 77); // a free key is kept
    auto* b = new PatchParameterInt(2);
    b->SetKey(77);
    ASSERT_TRUE(m.AddParameter(b));
    EXPECT_NE(b->GetKey(), 77); // a taken one is replaced
    auto* c = new PatchParameterInt(3);
    c->SetKey(-5);
    ASSERT_TRUE(m.AddParameter(c));
    EXPECT_GE(c->GetKey(), 0);
    // The first holder of 77 is still found under it, so a clash changes the newcomer and not the
    // parameter already there.
    EXPECT_EQ(m.FindByKey(77), a);
    EXPECT_EQ(m.GetParameterCount(), 3);
}

TEST(PatchManager, NewKeyFollowsItsSeedAndFallsBackToTheLowestFreeKey) {
    CPatchManager m;
    // The draws of one seed, each taken in turn: whatever else draws from
    // the process's generator, the same seed gives the same keys.
    std::vector<int32_t> taken;
    for (int i = 0; i < CPatchManager::key_draws; ++i) {
        // Moves the shared generator on in each round. A key that depended on its state would not
        // match the one the second manager gives below.
        qv::rand15();
        const int32_t k = m.NewKey(1234);
        ASSERT_GE(k, 0);
        ASSERT_LE(k, qv::rand_max);
        ASSERT_EQ(std::count(taken.begin(), taken.end(), k), 0);
        auto* p = new PatchParameterBool(false);
        // AddParameter keeps a free key, so setting k first makes exactly this key taken, and the
        // next call with the same seed has to move on to a later draw.
        p->SetKey(k);
        m.AddParameter(p);
        taken.push_back(k);
    }
    CPatchManager other;
    EXPECT_EQ(other.NewKey(1234), taken[0]);
    EXPECT_NE(other.NewKey(1235), taken[0]);
    // Every draw of that seed is taken now: the lowest free key follows.
    int32_t lowest = 0;
    while (std::find(taken.begin(), taken.end(), lowest) != taken.end()) ++lowest;
    // With all key_draws results in use, the search falls back to counting up from 0. If 0 was
    // never drawn the answer is 0; if 0 and 1 were drawn but 2 was not, it is 2.
    EXPECT_EQ(m.NewKey(1234), lowest);
}

TEST(PatchManager, ProgramChangeFromAForeignThreadWaitsForPat2) {
    twin_rig dsp;
    patch_test::program_box box;
    // Declared last, the manager is destroyed first, while the box and the engine it was given are
    // still alive.
    CPatchManager m(&box);
    box.manager = &m;
    box.engine = &dsp.engine;
    m.InitDsp(&dsp.programs);
    // The effect's setProgram on the audio thread: "patc" to the manager's
    // handle through the automation queue.
    ASSERT_TRUE(CPatchManager::PostProgramChange(dsp.engine, m.get_handle(), 12));
    EXPECT_EQ(m.GetCurrentProgram(), 0);
    // This carries the request only as far as the DSP side, which answers with a message to the
    // UI. The manager's own program must not move yet.
    dsp.engine.DrainAutomationQueue();
    EXPECT_EQ(m.GetCurrentProgram(), 0); // nothing until the UI pump runs
    EXPECT_EQ(pump_to_ui(dsp.app.to_ui), std::vector<int32_t>{fourcc("pat2")});
    // The change goes through the box, which logs it once; a direct write to the manager would
    // leave this list empty.
    EXPECT_EQ(box.selected, std::vector<int>{12});
    EXPECT_EQ(m.GetCurrentProgram(), 12);
}

TEST(PatchManager, PrivateParametersAreNotOfferedToTheHost) {
    CPatchManager m;
    auto* shown = new PatchParameterFloat(0);
    shown->SetKey(2);
    auto* hidden = new PatchParameterFloat(0);
    hidden->SetKey(1);
    hidden->SetPrivate(true);
    m.AddParameter(shown);
    m.AddParameter(hidden);
    // The whole vector is compared, so a private parameter anywhere in the result fails the test.
    EXPECT_EQ(m.CollectHostParameters(), std::vector<PatchParameter_base*>{shown});
}

namespace {

// A manager record as a document of the version stores it: current
// program 3, names of programs 1 and 200, one float parameter (key 9).
std::vector<uint8_t> manager_record(int version, bool with_terminator) {
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        // Current program, number of names, then index and name pairs. Index 200 lies outside the
        // bank, but its name must still be read to reach the parameters after it.
        ar << int32_t(3) << int32_t(2) << int32_t(1) << CString("One") << int32_t(200) << CString("Far");
        // The gates are strict: a record of version 95310 itself ends after the names.
        if (version > 95310) {
            // Older records lead the parameter list with a count; from 95321 on the list ends with
            // a marker instead.
            if (version < 95321) ar << int32_t(1);
            ar << int32_t(6) << int32_t(9); // type id, key
            ar << uint16_t(0);              // no plug
            if (version > 95390) ar << CString("Cutoff");
            if (version > 95400) ar << uint8_t(1) << int32_t(0x2000007);
            if (version > 95600) ar << uint8_t(1);
            // The 2 counts the values that follow, one for each program: 0.25 for program 0 and
            // 0.75 for program 1.
            ar << int32_t(6) << int32_t(2) << 0.25f << 0.75f;
            // The marker stands where the next type id would be, so -1 cannot be used as a type.
            if (with_terminator) ar << int32_t(-1);
        }
        ar.Close();
    }
    // Detach gives the buffer away, so the length is taken first, and the buffer is freed by hand
    // once it is copied.
    const size_t n = f.GetLength();
    uint8_t* data = f.Detach();
    std::vector<uint8_t> b(data, data + n);
    std::free(data);
    return b;
}

std::unique_ptr<CPatchManager> read_manager(const std::vector<uint8_t>& b, int version) {
    // The record does not hold its own version. The scope supplies it and must last until
    // Serialize has passed every gate.
    document_version_scope scope(version);
    CMemFile f(b.data(), b.size());
    CArchive ar(&f, CArchive::load);
    auto m = std::make_unique<CPatchManager>();
    m->Serialize(ar);
    return m;
}

} // namespace

TEST(PatchManager, DocumentRecordByVersion) {
    // The versions sit at the edges of the gates: 95310 is the last without parameters, 95311 and
    // 95320 are the first and last with a count, 95321 is the first with the marker and 95601 the
    // first with the private flag.
    struct row {
        int version;
        bool terminator;
        int params;
    } rows[] = {{95310, false, 0}, {95311, false, 1}, {95320, false, 1}, {95321, true, 1}, {95601, true, 1}};
    for (const row& r : rows) {
        auto m = read_manager(manager_record(r.version, r.terminator), r.version);
        EXPECT_EQ(m->GetCurrentProgram(), 3) << r.version;
        EXPECT_EQ(m->GetProgramName(1), "One") << r.version;
        EXPECT_FALSE(m->HasProgramName(200)) << r.version;
        ASSERT_EQ(m->GetParameterCount(), r.params) << r.version;
        if (!r.params) continue;
        auto* p = dynamic_cast<PatchParameterFloat*>(m->FindByKey(9));
        ASSERT_NE(p, nullptr) << r.version;
        EXPECT_EQ(p->GetManager(), m.get());
        EXPECT_EQ(p->GetProgramValue(1), 0.75f);
        EXPECT_EQ(p->GetName(), r.version > 95390 ? "Cutoff" : "");
        EXPECT_EQ(p->IgnoresProgramChange(), r.version > 95400);
        EXPECT_EQ(p->IsPrivate(), r.version > 95600);
    }
}

TEST(PatchManager, DocumentRecordErrors) {
    // An unknown type id, and a DSP-side id, end the read.
    for (int32_t type : {3, 22}) {
        CMemFile f;
        {
            CArchive ar(&f, CArchive::store);
            // No current program to speak of and no names, so the type id is the first thing that
            // can end the read.
            ar << int32_t(0) << int32_t(0) << type << int32_t(1);
            ar.Close();
        }
        // The file keeps its buffer here and only a copy is taken, so there is nothing to free as
        // there is after Detach.
        std::vector<uint8_t> b(f.GetData(), f.GetData() + f.GetLength());
        EXPECT_THROW(read_manager(b, 110000), CArchiveException) << type;
    }
    // A name count larger than the bytes left is refused before anything
    // is allocated.
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        // The count is the largest positive 32-bit number and no bytes follow it.
        ar << int32_t(0) << int32_t(0x7FFFFFFF);
        ar.Close();
    }
    std::vector<uint8_t> b(f.GetData(), f.GetData() + f.GetLength());
    EXPECT_THROW(read_manager(b, 110000), CArchiveException);
}

// The patch tool's manager record, read back at each version gate.
TEST(PatchManager, PatchToolWritesTheRecordAtEveryGate) {
    // The manager is read back as an object by its class, so the classes are registered before the
    // first record is handled.
    register_module_and_plug_classes();
    // One version from each stretch between gates: no parameters, parameters only, then with the
    // name, the ignore flag and the private flag added in turn.
    for (int v : {95310, 95315, 95395, 95500, 95700}) {
        SCOPED_TRACE(v);
        std::string param = R"({"type": 8, "key": 12, "values": [5, 6])";
        if (v > 95390) param += R"(, "name": "Depth")";
        if (v > 95400) param += R"(, "ignore_program_change": 1)";
        if (v > 95600) param += R"(, "private": 1)";
        param += "}";
        const std::string manager = R"({"class": "CPatchManager", "current": 4, "names": [[2, "Two"]])" +
                                    (v > 95310 ? ", \"parameters\": [" + param + "]" : std::string()) + "}";
        const auto b = qv::patch::write_patch("{\"version\": " + std::to_string(v) +
                                              ", \"content\": [{\"object\": " + manager + "}]}");
        // The writer takes the version from the text; the reader takes it from this scope, so both
        // must be given the same v.
        document_version_scope scope(v);
        CMemFile f(b.data(), b.size());
        CArchive ar(&f, CArchive::load);
        std::unique_ptr<CPatchManager> m(
            static_cast<CPatchManager*>(ar.ReadObject(QV_RUNTIME_CLASS(CPatchManager))));
        ASSERT_NE(m, nullptr);
        // No bytes may be left over. A field written on one side of a gate and read on the other
        // would show up here or as a failed read.
        EXPECT_EQ(ar.GetBytesLeft(), 0u);
        EXPECT_EQ(m->GetCurrentProgram(), 4);
        EXPECT_EQ(m->GetProgramName(2), "Two");
        ASSERT_EQ(m->GetParameterCount(), v > 95310 ? 1 : 0);
        if (v <= 95310) continue;
        auto* p = dynamic_cast<PatchParameterInt*>(m->FindByKey(12));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetProgramValue(1), 6);
        EXPECT_EQ(p->GetName(), v > 95390 ? "Depth" : "");
        EXPECT_EQ(p->IgnoresProgramChange(), v > 95400);
        EXPECT_EQ(p->IsPrivate(), v > 95600);
    }
}
