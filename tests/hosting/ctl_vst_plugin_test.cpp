// The hosted plug-in's document module read from patches: its library
// found by name, programs, values and chunks restored at each version, the
// exposed parameters, and stored counts that cannot fit.
#include "tests/hosting/ctl_vst_plugin_fixture.h"
#include "tests/document/plugs_fixture.h"

#include "document/CPlug2.h"
#include "engine/InterfaceObject.h"
#include "engine/ModuleRegistry.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/gui/CMenu.h"
#include "hosting/ug_vst_plugin.h"
#include "test_paths.h"

#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A JSON string.
std::string q(const std::string& s) {
    // Backslashes are doubled so that a stored path such as D:\x survives the JSON reader. Other
    // characters pass through as they are, so the text must not contain quotation marks.
    std::string out = "\"";
    for (char c : s) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out + "\"";
}

// The test synth's bank chunk after its third program was renamed
// "Restored", its level set to 0.9, and that program made current.
std::vector<uint8_t> restored_bank(vst_document_rig& rig) {
    auto m = rig.made(QV_TEST_SYNTH);
    // Selected first, since the rename and the level apply to the current program. The selection
    // is also part of what the tests expect back from the chunk.
    m->SelectProgram(2);
    m->SetProgramName("Restored");
    m->SetParameter(0, 0.9f);
    const uint8_t* data = nullptr;
    const size_t size = m->GetChunk(&data, false);
    // The bytes are copied into the result before m is destroyed, so the caller does not depend on
    // the plug-in's memory.
    return {data, data + size};
}

// In program order. The third name has to agree with the rename in restored_bank.
const char* const synth_names[] = {"Init", "Soft", "Restored", "Saw Echo"};

} // namespace

TEST(CtlVstPlugin, RestoresTheBankChunkAtEachVersionGate) {
    vst_document_rig rig;
    const std::vector<uint8_t> bank = restored_bank(rig);
    const std::string hex = hex_of(bank.data(), bank.size());
    // The library as stored: up to version 54 a path (cut to its file name),
    // here in another letter case.
    struct row {
        // The versions lie around the points where the format changes: 38 has chunks per program,
        // 39 and later one bank chunk, and 55 and later the id.
        int version;
        const char* library;
    } rows[] = {{38, "C:\\Plugins\\QV_TEST_SYNTH.so"}, {40, "qv_test_synth.so"},
                {42, "Qv_Test_Synth.SO"},            {54, "D:\\x\\qv_test_synth.so"},
                {64, "qv_test_synth.so"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.version);
        std::string programs;
        for (int p = 0; p < 4; ++p) {
            // Names are written at each version. In the version 38 row the first three chunks are
            // empty and the fourth has the whole bank, so the restored state can come from that
            // last one only.
            programs += std::string(p ? ", " : "") + "{\"name\": " + q(synth_names[p]);
            // Below 39 each program carries a chunk; the last one holds the bank.
            if (r.version < 39) programs += std::string(", \"chunk\": \"") + (p == 3 ? hex : "") + "\"";
            programs += "}";
        }
        std::string fields = "\"library\": " + q(r.library) +
                             ", \"chunk_flag\": 1, \"param_count\": 4, \"current\": 2, \"programs\": [" +
                             programs + "]";
        if (r.version >= 39) fields += ", \"bank_chunk\": \"" + hex + "\"";
        // The id ('QvTs') is stored from version 55 on.
        if (r.version >= 55) fields += ", \"plugin_id\": 1366709363";
        std::unique_ptr<Ctl_VST_Plugin> m = rig.read(fields, r.version);
        ASSERT_TRUE(m->IsPluginLoaded());
        EXPECT_FALSE(m->IsSwitchedOff());
        // This is the same number as the decimal id above. The rows below version 55 store no id,
        // so there it cannot have come from the patch.
        EXPECT_EQ(m->GetPluginId(), 0x51765473);
        EXPECT_EQ(m->GetCurrentProgram(), 2);
        EXPECT_FLOAT_EQ(m->GetParameter(0), 0.9f);
        const uint8_t* data = nullptr;
        const size_t size = m->GetChunk(&data, false);
        // The sizes must agree before the contents are compared, and the contents must match byte
        // for byte, not just in the one parameter checked above.
        ASSERT_EQ(size, bank.size());
        EXPECT_EQ(std::vector<uint8_t>(data, data + size), bank) << "the chunk read back differs";
    }
}

TEST(CtlVstPlugin, ControllerWordsFromVersion64) {
    vst_document_rig rig;
    rig.add_library(nested_form("values"));
    for (int version : {42, 63, 64}) {
        SCOPED_TRACE(version);
        // Each word packs two 16-bit halves, the controller above and the NRPN below. 458755 is 7
        // * 65536 + 3, so controller 7 and NRPN 3; -65536 has an upper half of -1, meaning no
        // controller; 1179648 is 18 * 65536, so controller 18.
        auto m = rig.read("\"library\": \"qv_nested_values.so\", \"controllers\": [458755, -65536, 1179648]",
                          version);
        ASSERT_TRUE(m->IsPluginLoaded());
        // Below 64 the words do not reach the parameters, which keep -1 and 0. Version 63 pins the
        // gate from just beneath.
        const bool words = version >= 64;
        EXPECT_EQ(m->GetExposedParameter(0)->GetMidiControllerId(), words ? 7 : -1);
        EXPECT_EQ(m->GetExposedParameter(0)->GetNrpn(), words ? 3 : 0);
        EXPECT_EQ(m->GetExposedParameter(1)->GetMidiControllerId(), -1);
        EXPECT_EQ(m->GetExposedParameter(2)->GetMidiControllerId(), words ? 18 : -1);
    }
}

TEST(CtlVstPlugin, ExposesTheFirst33ParametersAndLaterOnesWhenNamed) {
    vst_document_rig rig;
    auto m = rig.made(nested_form("values"));
    ASSERT_TRUE(m->IsPluginLoaded());
    const auto& all = m->GetExposedParameters();
    // The plug-in's 40 parameters come first, then the module's two, the program name and the
    // program.
    ASSERT_EQ(all.size(), 42u);
    // Slots stay in the list even when nothing is exposed, as null entries, so an index here is
    // still the plug-in's own parameter index. Parameters 33 and 34 lie past the first 33 and are
    // there because they have names; 35 to 39 are null.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(all[static_cast<size_t>(i)] != nullptr, i < 35) << i;
    EXPECT_EQ(all[40]->GetName(), "Program Name");
    EXPECT_EQ(all[41]->GetName(), "Program");
    // The lookup by index covers the plug-in's parameters only, so 40 gives null although the list
    // has an entry there.
    EXPECT_EQ(m->GetExposedParameter(40), nullptr);
    EXPECT_EQ(m->GetExposedParameter(34)->GetName(), "P34");
    // The iterator walks the plug-in's parameters, then the module's own.
    std::unique_ptr<GenericIterator<generic_parameter>> it(m->CreateParameterIterator());
    int count = 0;
    for (it->First(); !it->IsDone(); it->Next()) ++count;
    // 35 exposed parameters and the two program ones make 37. It is a lower bound, so further
    // parameters of the module do not break the test.
    EXPECT_GE(count, 37);
}

TEST(CtlVstPlugin, StoredValuesApplyOnlyWhenCountsAndIdMatch) {
    vst_document_rig rig;
    rig.add_library(nested_form("values"));
    // Three programs of forty values each; the plug-in keeps one set, so the
    // last program's values are what it holds. Value 1 is above 1 (kept to
    // 1), value 2 is not finite (skipped: the second program's 0.5 stays).
    auto programs = [](int count) {
        // Builds one program's list: three chosen values, then 0.25 up to the count. With a count
        // of 10 that is 3 + 7, with 40 it is 3 + 37.
        auto values = [count](const char* first, const char* second, const char* third) {
            std::string s = std::string("[") + first + ", " + second + ", " + third;
            for (int i = 3; i < count; ++i) s += ", 0.25";
            return s + "]";
        };
        return "\"programs\": [{\"name\": \"A\", \"values\": " + values("0.1", "0.1", "0.1") +
               "}, {\"name\": \"B\", \"values\": " + values("0.2", "0.3", "0.5") +
               "}, {\"name\": \"C\", \"values\": " + values("0.75", "1.5", "1e40") + "}]";
    };
    struct row {
        const char* what;
        // Goes in front of the library field, so a text that is not empty has to end with a comma.
        std::string extra;
        int stored;
        bool applied;
    } rows[] = {
        {"matching", "", 40, true},
        {"the same id", "\"plugin_id\": 1366707827, ", 40, true},
        {"10 stored for 40", "", 10, false},
        {"another id", "\"plugin_id\": 1111638594, ", 40, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        auto m = rig.read(r.extra + "\"library\": \"qv_nested_values.so\", " + programs(r.stored), 64);
        ASSERT_TRUE(m->IsPluginLoaded());
        // Names are restored in each row, also where the values are refused because the count or
        // the id differs.
        EXPECT_EQ(m->GetProgramNameAt(0), "A");
        EXPECT_EQ(m->GetProgramNameAt(2), "C");
        if (r.applied) {
            EXPECT_FLOAT_EQ(m->GetParameter(0), 0.75f);
            EXPECT_FLOAT_EQ(m->GetParameter(1), 1.0f);
            EXPECT_FLOAT_EQ(m->GetParameter(2), 0.5f);
            EXPECT_FLOAT_EQ(m->GetParameter(39), 0.25f);
        } else {
            // Both ends are checked: with 10 stored values, not even the first, which does exist
            // in the patch, may be applied.
            EXPECT_FLOAT_EQ(m->GetParameter(0), 0.0f);
            EXPECT_FLOAT_EQ(m->GetParameter(39), 0.0f);
        }
    }
}

TEST(CtlVstPlugin, ProgramNamesStayWithinThePluginsPrograms) {
    vst_document_rig rig;
    rig.add_library(nested_form("values"));
    // Five names and a current program of 7 are stored for a plug-in with three programs. D and E
    // have nowhere to go, and 7 is brought down to the last valid index, 2.
    auto m = rig.read("\"library\": \"qv_nested_values.so\", \"current\": 7, \"programs\": [{\"name\": \"A\"}, "
                      "{\"name\": \"B\"}, {\"name\": \"C\"}, {\"name\": \"D\"}, {\"name\": \"E\"}]",
                      64);
    ASSERT_TRUE(m->IsPluginLoaded());
    EXPECT_EQ(m->GetProgramNameAt(0), "A");
    EXPECT_EQ(m->GetProgramNameAt(2), "C");
    EXPECT_EQ(m->GetCurrentProgram(), 2) << "the current program is kept to the plug-in's programs";
}

TEST(CtlVstPlugin, AModuleWithoutItsLibraryReadsPastItsData) {
    vst_document_rig rig;
    rig.add_library(nested_form("values"));
    struct row {
        const char* what;
        // Each patch carries data that no plug-in will receive. It still has to be read through,
        // since whatever follows in the archive starts after it.
        std::string fields;
    } rows[] = {
        {"unknown", "\"library\": \"absent.so\", \"programs\": [{\"name\": \"A\", \"values\": [0.5, 0.5]}], "
                    "\"controllers\": [1, 2, 3]"},
        {"chunks", "\"library\": \"absent.so\", \"chunk_flag\": 1, \"bank_chunk\": \"01020304\", "
                   "\"programs\": [{\"name\": \"A\"}]"},
        {"an empty name", "\"library\": \"\", \"programs\": [{\"name\": \"A\"}]"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        auto m = rig.read(r.fields, 64);
        EXPECT_FALSE(m->IsPluginLoaded());
        EXPECT_TRUE(m->IsSwitchedOff());
        EXPECT_EQ(m->GetUniqueId(), 0);
        EXPECT_EQ(m->GetProgramCount(), 0);
        // Without a plug-in there is nothing to run, and callers must be ready for a null object.
        EXPECT_EQ(m->CreateDspObject(), nullptr);
    }
    auto m = rig.read("\"library\": \"absent.so\"", 64);
    EXPECT_EQ(m->GetStoredLibraryName(), "absent.so") << "the name is kept for the next load";
}

TEST(CtlVstPlugin, AWindowsLibraryNameLoadsTheSharedObject) {
    vst_document_rig rig;
    rig.add_library(nested_form("values"));
    // Neither the letter case nor the extension matches the file on disk, yet the stored name is
    // expected back exactly as written, so saving the patch again would not alter it.
    auto m = rig.read("\"library\": \"QV_NESTED_VALUES.DLL\"", 64);
    EXPECT_TRUE(m->IsPluginLoaded());
    EXPECT_EQ(m->GetStoredLibraryName(), "QV_NESTED_VALUES.DLL");

    // A Windows library of that name is passed over for the shared object.
    const std::string dll = rig.folder.file("qv_nested_values.dll");
    {
        // The inner scope closes the file before the registry is pointed at it. The length of 4 is
        // given explicitly because the data includes a zero byte.
        CFile f;
        ASSERT_TRUE(f.Open(dll.c_str(), CFile::modeCreate | CFile::modeWrite));
        f.Write("MZ\x90\0", 4);
    }
    ModuleRegistry::Instance().LoadModuleFile(CString(), "qv_nested_values.dll", dll.c_str());
    auto w = rig.read("\"library\": \"qv_nested_values.dll\"", 64);
    EXPECT_TRUE(w->IsPluginLoaded());
    // Loading alone would not show which file was used, so the path is checked for the shared
    // object's name.
    EXPECT_NE(w->GetLibraryPath().Find("qv_nested_values.so"), -1);
}

TEST(CtlVstPlugin, StoredCountsThatCannotFitFailTheRead) {
    vst_document_rig rig;
    rig.add_library(nested_form("values"));
    // Each row states a count that its data cannot back up. Some are negative, 100000 bytes are
    // promised where 2 follow, and 1073741824 words of 4 bytes would wrap to 0 in 32 bits.
    const char* rows[] = {
        "\"program_count\": 2147483647",
        "\"program_count\": -1",
        "\"param_count\": 2147483647, \"programs\": [{\"name\": \"A\", \"values\": [0.5]}]",
        "\"param_count\": -5",
        "\"chunk_flag\": 1, \"bank_size\": 2147483647",
        "\"chunk_flag\": 1, \"bank_size\": 100000, \"bank_chunk\": \"0102\"",
        "\"controller_count\": 1073741824",
        "\"controller_count\": -2",
    };
    for (const char* r : rows) {
        SCOPED_TRACE(r);
        // The type matters: running out of memory while trying to hold 2147483647 entries would
        // throw something else and fail the test.
        EXPECT_THROW(rig.read(std::string(r) + ", \"library\": \"qv_nested_values.so\"", 64), CArchiveException);
    }
    // Per-program chunks below version 39.
    EXPECT_THROW(rig.read("\"library\": \"qv_nested_values.so\", \"chunk_flag\": 1, "
                          "\"programs\": [{\"name\": \"A\", \"size\": 999999}]",
                          38),
                 CArchiveException);
}

TEST(CtlVstPlugin, MadeByTheRegistryItMirrorsThePluginsChannels) {
    vst_document_rig rig;
    auto m = rig.made(QV_TEST_SYNTH);
    ASSERT_TRUE(m->IsPluginLoaded());
    EXPECT_EQ(m->GetPanelViewCode(), 140);
    EXPECT_TRUE(m->ProgramsAreChunks());
    int inputs = 0, outputs = 0;
    for (CPlug2* p : m->GetPlugs()) {
        // Each comparison adds 0 or 1, which counts the plugs of that kind.
        inputs += p->GetPinIndex() == ug_vst_plugin::pn_signal_in;
        outputs += p->GetPinIndex() == ug_vst_plugin::pn_signal_out;
    }
    EXPECT_EQ(inputs, 0);
    EXPECT_EQ(outputs, 2);
}

TEST(CtlVstPlugin, OldPatchesGetTheTitleAndTheTwoRoutineFixes) {
    vst_document_rig rig;
    struct row {
        // The form picks the nested plug-in's behaviour and also names its library file.
        const char* form;
        const char* title;
        // The fixes are kept as text because they are compared with the plug's value text, "1" for
        // on.
        const char* replacing_fix; // the probe: outputs left alone
        const char* alignment_fix; // the names that need it
    } rows[] = {
        {"plain", "Nested Test", "0", "0"},
        {"accumulate", "Nested Test", "0", "0"}, // cannot replace: not probed
        {"lazy", "Nested Test", "1", "0"},
        {"sampletank", "SampleTank", "0", "1"},
        {"pro52", "Pro-52 Deluxe", "0", "1"},
        {"model_e_ii", "Model-E II", "0", "0"},
        {"gakstoar", "GakStoar Delta", "0", "0"},
        // Probed with the channels declared once resumed.
        {"resume_outputs200", "Nested Test", "0", "0"},
        {"resume_outputs0", "Nested Test", "0", "0"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.form);
        const std::string library = "qv_nested_" + std::string(r.form) + ".so";
        rig.add_library(nested_form(r.form));
        // Version 42 is the last one that gets this treatment. From 43 on, the same library must
        // give the default title and both fixes off, whatever its row says.
        for (int version : {42, 43}) {
            SCOPED_TRACE(version);
            auto m = rig.read("\"library\": \"" + library + "\"", version);
            ASSERT_TRUE(m->IsPluginLoaded());
            // Asserted because the checks below follow this pointer.
            ASSERT_NE(m->FindPlugByName("Data Alignment Fix"), nullptr);
            const bool quirks = version < 43;
            EXPECT_EQ(m->GetTitle(), quirks ? r.title : "VST Plugin");
            EXPECT_EQ(m->FindPlugByName("ProcessReplacing Fix")->GetValueText(), quirks ? r.replacing_fix : "0");
            EXPECT_EQ(m->FindPlugByName("Data Alignment Fix")->GetValueText(), quirks ? r.alignment_fix : "0");
        }
    }
}

TEST(CtlVstPlugin, AudioPlugsFollowTheCountsAndMidiOutHidesWithoutSending) {
    vst_document_rig rig;
    auto plain = rig.made(nested_form("plain"));
    // Counts afresh at each call, so it sees the plugs as they are after every change below.
    auto count = [&](int pin) {
        int n = 0;
        for (CPlug2* p : plain->GetPlugs()) n += p->GetPinIndex() == pin;
        return n;
    };
    EXPECT_EQ(count(ug_vst_plugin::pn_signal_in), 2);
    EXPECT_EQ(count(ug_vst_plugin::pn_signal_out), 2);
    // The number is a target and not an addition: from 2 outputs this adds three, and the call for
    // 1 then removes four. Zero is allowed and takes away the whole group.
    plain->CreatePins(DR_OUT, 5);
    EXPECT_EQ(count(ug_vst_plugin::pn_signal_out), 5);
    plain->CreatePins(DR_OUT, 1);
    plain->CreatePins(DR_IN, 0);
    EXPECT_EQ(count(ug_vst_plugin::pn_signal_out), 1);
    EXPECT_EQ(count(ug_vst_plugin::pn_signal_in), 0);
    // The parameter plugs stay last.
    EXPECT_EQ(plain->GetPlugs().back()->GetPinIndex(), ug_vst_plugin::pn_midi_automation);
    EXPECT_TRUE(plain->FindPlugByName("MIDI Out")->IsHidden());

    auto synth = rig.made(QV_TEST_SYNTH);
    EXPECT_FALSE(synth->FindPlugByName("MIDI Out")->IsHidden());
}

TEST(CtlVstPlugin, ARewrittenLibraryIsReloadedAndTheFaceTimeIsItsWriteTime) {
    vst_document_rig rig;
    auto m = rig.made(nested_form("values"));
    ASSERT_TRUE(m->IsPluginLoaded());
    m->SetParameter(0, 0.7f);
    m->OnFileUpdate();
    // -1 means that no time has been set yet, so the first call recognised the file as unchanged
    // and did nothing.
    EXPECT_EQ(m->GetDisplayMinute(), -1) << "an unchanged file is left alone";
    EXPECT_FLOAT_EQ(m->GetParameter(0), 0.7f);

    // Three hours back is far beyond the resolution of file times. It is also older than the time
    // seen at loading, so any difference has to trigger the reload, not only a newer file.
    const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(3);
    std::filesystem::last_write_time(rig.folder.file("qv_nested_values.so"), when);
    m->OnFileUpdate();
    ASSERT_TRUE(m->IsPluginLoaded());
    // The 0.7 set above is gone, which proves that the plug-in was really loaded again.
    EXPECT_FLOAT_EQ(m->GetParameter(0), 0.0f) << "a new instance of the plug-in";
    // The expected hour and minute come from the file's time converted to local time, so the test
    // holds in any time zone.
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(when));
    std::tm local{};
    ASSERT_NE(localtime_r(&t, &local), nullptr);
    EXPECT_EQ(m->GetDisplayHour(), local.tm_hour);
    EXPECT_EQ(m->GetDisplayMinute(), local.tm_min);
    EXPECT_EQ(m->GetExposedParameterCount(), 42);
}

TEST(CtlVstPlugin, AReloadStopsARunningEngineAndStartsItAgainAndLeavesAStoppedOneStopped) {
    // Has to come before the container is made, since that looks up its type among the registered
    // ones.
    plug_test::register_test_types();
    for (bool running : {true, false}) {
        SCOPED_TRACE(running);
        vst_document_rig rig;
        plug_test::test_doc doc;
        plug_test::test_container box(plug_test::type("Plug Test Box"), &doc);
        // Ownership passes from the smart pointer to the container, so m is only a borrowed
        // pointer and must not be deleted here.
        Ctl_VST_Plugin* m = static_cast<Ctl_VST_Plugin*>(box.adopt(rig.made(nested_form("values")).release()));
        doc.app.running = running;
        m->OnFileUpdate();
        // The engine is interrupted for a real reload only, so a check that finds nothing new must
        // not stop it.
        EXPECT_EQ(doc.app.stops, 0) << "an unchanged library";
        std::filesystem::last_write_time(rig.folder.file("qv_nested_values.so"),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        m->OnFileUpdate();
        EXPECT_TRUE(m->IsPluginLoaded());
        // A running engine is stopped once and restarted once. For a stopped one both counts stay
        // 0, because starting it would be a change nobody asked for.
        EXPECT_EQ(doc.app.stops, running ? 1 : 0);
        EXPECT_EQ(doc.app.restarts, running ? 1 : 0);
        EXPECT_EQ(doc.app.running, running);
    }
}

TEST(CtlVstPlugin, TheMenuOffersThePanelFilesAndAutomationOnlyWithAPlugin) {
    vst_document_rig rig;
    auto loaded = rig.made(nested_form("values"));
    auto missing = rig.read("\"library\": \"absent.so\"", 64);
    CMenu with, without;
    ASSERT_TRUE(with.CreatePopupMenu() && without.CreatePopupMenu());
    loaded->AddContextMenuItems(&with);
    missing->AddContextMenuItems(&without);
    std::vector<UINT> ids;
    // The loop starts where the shorter menu ends, so it collects what the plug-in adds, provided
    // those items come after the common ones. In the expected list, 0 is the id of a separator.
    for (int i = without.GetMenuItemCount(); i < with.GetMenuItemCount(); ++i) ids.push_back(with.GetMenuItemID(i));
    EXPECT_EQ(ids, (std::vector<UINT>{34922, 0, 34909, 34910, 34911, 34912, 34926}));
    CString text;
    // Looked up by command id, so the item's position does not matter.
    with.GetMenuString(34911, text, MF_BYCOMMAND);
    EXPECT_EQ(text, "Load Inst");
}
