// Loading the plug-in document: the header at the versions where its form
// changes, refusals, damaged archives and the top module.
#include "tests/shell/shell_fixture.h"

#include "framework/CFile.h"
#include "framework/message_box.h"
#include "shell/patch_container.h"

#include <gtest/gtest.h>

namespace {

// A missing document or top module gives "(none)", so a failed check prints a readable text
// instead of crashing on null.
CString top_title(CCorvaluneDocBase* doc) {
    patch_container* top = doc ? doc->GetTopModule() : nullptr;
    return top ? top->AsDocOb()->GetTitle() : CString("(none)");
}

// Every header field the version stores, with values a misread would change.
std::string full_header(int v) {
    // This field is stored at every version, so it starts the list without a comma. Every later
    // field brings its own comma in front, so leaving one out still gives valid JSON.
    std::string f = "\"text1\": \"t1\"";
    auto add = [&](bool stored, const std::string& field) {
        if (stored) f += ", " + field;
    };
    // "v > 82" means first stored at 83, and a second bound marks a field that was dropped later:
    // "old_word" is there from 20 to 94959. These bounds must agree with the reader's, since the
    // version cases sit right beside several of them.
    add(v > 82, R"("embedded_files": [{"class": "imbedded_file", "name": "a.wav", "text": "RIFF"}])");
    add(v > 15 && v < 49, R"("old_title": "old")");
    add(v > 8, R"("option": 1)");
    add(v > 19 && v < 94960, R"("old_word": 77)");
    add(v > 44, R"("host_flag": 1)");
    add(v > 55, R"("unique_id": "QvOr")");
    add(v > 61, R"("text2": "two")");
    add(v > 57, R"("option2": 1, "about": "about text")");
    add(v > 63, R"("can_mono": 0)");
    add(v > 56, R"("panel": [600, 400])");
    add(v > 68, R"("flags": 9, "programs": 32)");
    add(v > 70, R"("vendor": "Maker")");
    add(v > 85, R"("text5": "five")");
    add(v > 68 && v < 94400, R"("old_text": "gone")");
    add(v > 68, R"("product": "Prod")");
    add(v > 55, R"("skins": 0)");
    add(v > 95272, R"("unused_byte": 5)");
    f += ", \"root\": " + simple_root();
    return f;
}

// What the document must report after a load. Version 50 is older than the fields for programs,
// mono, flags and vendor, so its row holds the defaults: 16 programs, mono allowed, no flags and
// no vendor. The other rows expect the stored values.
struct version_case {
    int version;
    int programs; // as read
    bool can_mono;
    int32_t flags;
    const char* vendor;
    int embedded; // files kept in memory
};
// Keeps the listed test names free of the padding bytes.
void PrintTo(const version_case& c, std::ostream* os) { *os << "version " << c.version; }

class ShellDocumentVersions : public ::testing::TestWithParam<version_case> {};

TEST_P(ShellDocumentVersions, HeaderOfEachBoundaryVersionLoads) {
    const version_case c = GetParam();
    // Holds any message box the load raises, so its text can explain a failed check.
    qv::scoped_capture boxes;
    loaded_patch p(document_json(full_header(c.version), c.version));
    ASSERT_TRUE(p.load()) << boxes.sink.last_text();
    EXPECT_EQ(boxes.sink.count(), 0u) << boxes.sink.last_text();
    CCorvaluneDocVST* doc = p.doc();
    EXPECT_EQ(top_title(doc), "Synth");
    EXPECT_EQ(doc->GetProgramCount(), c.programs);
    EXPECT_EQ(doc->CanMono(), c.can_mono);
    EXPECT_EQ(doc->GetFlags(), c.flags);
    EXPECT_EQ(doc->GetVendorText(), c.vendor);
    // The id is stored from version 56 on, so of the listed cases only 50 expects an empty one.
    EXPECT_EQ(doc->GetUniqueId(), c.version > 55 ? "QvOr" : "");
    EXPECT_EQ(p.app.EmbeddedFileCount(), c.embedded);
    // The document reports 110000 whatever version the file was stored with.
    EXPECT_EQ(doc->GetDocumentVersion(), 110000);
    // The plug-in keeps its own texts and flags.
    EXPECT_EQ(doc->GetText1(), "");
    EXPECT_EQ(doc->GetProductText(), "");
    // Where the version has them, the header stores filled texts and options set to 1. Finding
    // them empty and off here shows that the reader went past those fields without taking them
    // over.
    EXPECT_FALSE(doc->GetOptionByte());
    EXPECT_FALSE(doc->GetHostsPluginsFlag());
    auto* root = dynamic_cast<CTestContainer*>(doc->GetRootContainer());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->document, doc);
    EXPECT_TRUE(root->was_loaded);
    EXPECT_FALSE(root->loaded_mark_in_setup) << "restored values are kept while the patch is set up";
    // The root saw the loaded mark clear during its setup, yet it is set once the load has
    // returned, so the mark has to be set after the setup.
    EXPECT_TRUE(doc->IsLoaded());
}

// The versions come in pairs on either side of a change: 82 and 83 for the embedded files, 94399
// and 94400 for the dropped "old_text", 94959 and 94960 for "old_word", 95272 and 95273 for the
// added byte. 50 comes before the settings block, and 110000 is the newest version accepted.
INSTANTIATE_TEST_SUITE_P(Boundaries, ShellDocumentVersions,
                         ::testing::Values(version_case{50, 16, true, 0, "", 0},
                                           version_case{82, 32, false, 9, "Maker", 0},
                                           version_case{83, 32, false, 9, "Maker", 1},
                                           version_case{94399, 32, false, 9, "Maker", 1},
                                           version_case{94400, 32, false, 9, "Maker", 1},
                                           version_case{94959, 32, false, 9, "Maker", 1},
                                           version_case{94960, 32, false, 9, "Maker", 1},
                                           version_case{95272, 32, false, 9, "Maker", 1},
                                           version_case{95273, 32, false, 9, "Maker", 1},
                                           version_case{110000, 32, false, 9, "Maker", 1}),
                         [](const auto& info) { return std::to_string(info.param.version); });

// The same boundaries written field by field, so the reader is checked
// against the stored form itself and not only against the patch tool.
TEST(ShellDocumentLoad, HandWrittenHeadersAroundTheBoundaries) {
    // The root is the last entry of each hand-written document, so it is found only if every field
    // before it was read at its right length.
    const std::string root = R"({"object": )" + simple_root() + "}";
    // Fields of the v > 55 block up to the product text, for v = 94959 and up.
    const std::string settings =
        R"({"text": "id"}, {"text": ""}, {"int32": 0}, {"text": ""}, {"int32": 1},)"
        R"( {"int32": 10}, {"int32": 20}, {"int32": 0}, {"int32": 5}, {"text": "V"},)"
        R"( {"text": ""}, {"text": "P"}, {"int32": 0})";
    struct hand_case {
        int version;
        std::string content;
    };
    // These entries carry types and order but no names, so one field too many or too few shifts
    // all that follow. At 94959 the 7 is the old word between two zeros, and at 94960 it is gone:
    // a reader that still expected it would take the next zero for it and then meet the text "id"
    // where a number should be. "count" is the empty list of embedded files, stored from 83 on.
    const hand_case cases[] = {
        // 82: no embedded list; the old word, then the settings with the
        // dropped text of versions below 94400.
        {82, R"({"text": ""}, {"int32": 0}, {"int32": 7}, {"int32": 0}, {"text": "id"}, {"text": ""},)"
             R"( {"int32": 0}, {"text": ""}, {"int32": 1}, {"int32": 10}, {"int32": 20}, {"int32": 0},)"
             R"( {"int32": 5}, {"text": "V"}, {"text": ""}, {"text": "P"}, {"int32": 0}, )" +
                 root},
        {94959, R"({"count": 0}, {"text": ""}, {"int32": 0}, {"int32": 7}, {"int32": 0}, )" + settings +
                    ", " + root},
        {94960, R"({"count": 0}, {"text": ""}, {"int32": 0}, {"int32": 0}, )" + settings + ", " + root},
        {95273, R"({"count": 0}, {"text": ""}, {"int32": 0}, {"int32": 0}, )" + settings +
                    R"(, {"byte": 1}, )" + root},
    };
    for (const hand_case& c : cases) {
        SCOPED_TRACE(c.version);
        qv::scoped_capture boxes;
        // The version comes first, since it decides how the rest is read.
        const std::string json =
            "{\"content\": [{\"int32\": " + std::to_string(c.version) + "}, " + c.content + "]}";
        loaded_patch p(json);
        ASSERT_TRUE(p.load()) << boxes.sink.last_text();
        EXPECT_EQ(top_title(p.doc()), "Synth");
        // The 5, the 10 and the "V" stand well inside the settings, so they come out right only if
        // the fields before them were read in step.
        EXPECT_EQ(p.doc()->GetProgramCount(), 5);
        EXPECT_EQ(p.doc()->GetPanelWidth(), 10);
        EXPECT_EQ(p.doc()->GetVendorText(), "V");
    }
}

TEST(ShellDocumentLoad, NewerVersionIsRefusedWithTheVersionInHundredths) {
    qv::scoped_capture boxes;
    // The header is a complete one for 110000 and only the version is one higher, so nothing but
    // the version can cause the refusal.
    loaded_patch p(document_json(full_header(110000), 110001));
    EXPECT_FALSE(p.load());
    ASSERT_EQ(boxes.sink.count(), 1u);
    // 110001 is shown as 1100 and 01 hundredths, with the leading zero kept: "V1100.01".
    EXPECT_EQ(boxes.sink.at(0).text,
              "Load Cancelled.  File created by a newer version of Corvalune (V1100.01). "
              "See Corvalune web site for latest version.");
    EXPECT_EQ(boxes.sink.at(0).flags, unsigned(qv::MB_ICONINFORMATION));
    // A refused file leaves nothing behind: no root, the document's own version instead of the
    // file's, and no embedded file, although the header holds one.
    EXPECT_EQ(p.doc()->GetRootContainer(), nullptr);
    EXPECT_EQ(p.doc()->GetDocumentVersion(), 110000);
    EXPECT_EQ(p.app.EmbeddedFileCount(), 0);
}

TEST(ShellDocumentLoad, HeaderValuesAreClampedToWhatTheShellCanUse) {
    struct clamp_case {
        int programs, width, height;
        // Programs are held to 1 to 128 and each panel side to 0 to 32767, so 0 programs become 1,
        // 500 become 128, a width of -5 becomes 0 and 70000 becomes 32767. The last row puts 128
        // and 0, both limits themselves, through unchanged.
        int want_programs, want_width, want_height;
    } cases[] = {{0, -5, 400, 1, 0, 400}, {500, 70000, 32767, 128, 32767, 32767}, {128, 600, 0, 128, 600, 0}};
    for (const clamp_case& c : cases) {
        qv::scoped_capture boxes;
        loaded_patch p(document_json("\"programs\": " + std::to_string(c.programs) + ", \"panel\": [" +
                                     std::to_string(c.width) + ", " + std::to_string(c.height) +
                                     "], \"root\": " + simple_root()));
        ASSERT_TRUE(p.load());
        EXPECT_EQ(p.doc()->GetProgramCount(), c.want_programs);
        EXPECT_EQ(p.doc()->GetPanelWidth(), c.want_width);
        EXPECT_EQ(p.doc()->GetPanelHeight(), c.want_height);
    }
}

TEST(ShellDocumentLoad, MissingDataFileNamesTheLibraryAndThePath) {
    qv::scoped_capture boxes;
    // The test writes nothing into this folder, so neither the library nor its data file is there.
    // The message still names both, worked out from the path alone.
    scratch_folder folder;
    CCorvaluneAppVST app;
    const std::string library = folder.file("Organ.so");
    EXPECT_FALSE(app.LoadDocument(library.c_str()));
    ASSERT_EQ(boxes.sink.count(), 1u);
    EXPECT_EQ(boxes.sink.at(0).text,
              CString("Organ: Can't find plugin data file. (") + folder.file("Organ.dat").c_str() + ")");
    // A missing file is a warning, while the refusal of a newer version is only information.
    EXPECT_EQ(boxes.sink.at(0).flags, unsigned(qv::MB_ICONWARNING));
}

TEST(ShellDocumentLoad, DataFileIsNamedAfterTheLastComponent) {
    // Only a dot in the last component starts an extension, so the one in "a.b" or "vst.d" is left
    // alone. Both kinds of slash end a component, and a name without an extension gets ".dat"
    // added.
    EXPECT_EQ(CCorvaluneDocVST::DataFilePath("/opt/a.b/Organ.so"), "/opt/a.b/Organ.dat");
    EXPECT_EQ(CCorvaluneDocVST::DataFilePath("C:\\vst.d\\Organ.dll"), "C:\\vst.d\\Organ.dat");
    EXPECT_EQ(CCorvaluneDocVST::DataFilePath("/opt/a.b/Organ"), "/opt/a.b/Organ.dat");
}

// Truncations at several depths: inside the header's embedded file, inside
// the root's children, just before the root. Each fails once, cleanly.
TEST(ShellDocumentLoad, DamagedArchiveFailsOnceAndKeepsNothing) {
    // The embedded file stands ahead of the root, so a cut inside the root comes after a file that
    // could already have been read.
    const std::string json = document_json(
        R"("embedded_files": [{"class": "imbedded_file", "name": "kept.wav", "text": "RIFFdata"}],)"
        R"( "unique_id": "QvOr", "root": )" +
        simple_root(
            "",
            R"(, {"class": "CTestContainer", "title": "Second", "children": [{"class": "CTestModule"}]})"));
    const std::vector<uint8_t> whole = patch_bytes(json);
    // Every cut is a length counted from the front of the same good archive, which must therefore
    // stay longer than 40 bytes.
    for (size_t cut : {size_t(6), size_t(40), whole.size() / 2, whole.size() - 3}) {
        SCOPED_TRACE(cut);
        qv::scoped_capture boxes;
        loaded_patch p(json);
        // Replaces the data file that p is going to read, so it has to come before the load.
        write_file(p.folder.file("Organ.dat"),
                   std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut)));
        EXPECT_FALSE(p.load());
        ASSERT_EQ(boxes.sink.count(), 1u);
        // Find gives -1 when the text isn't there. Only the start of the message is checked,
        // because the rest may differ with the place of the damage.
        EXPECT_NE(boxes.sink.at(0).text.Find("Organ: Can't read the patch"), -1) << boxes.sink.at(0).text;
        EXPECT_EQ(p.doc()->GetRootContainer(), nullptr);
        // Embedded files read before the damage must not stay in the application.
        EXPECT_EQ(p.app.EmbeddedFileCount(), 0);
    }
}

TEST(ShellDocumentLoad, EmbeddedSizeBeyondTheArchiveIsRefused) {
    qv::scoped_capture boxes;
    // The entry holds the four bytes "RIFF" but claims 4000000000, a number that fits in 32 bits
    // only when unsigned. The load must end in one message and not go by the claimed size.
    loaded_patch p(document_json(
        R"("embedded_files": [{"class": "imbedded_file", "name": "big.wav", "text": "RIFF", "size": 4000000000}],)"
        R"( "root": )" +
        simple_root()));
    EXPECT_FALSE(p.load());
    EXPECT_EQ(boxes.sink.count(), 1u);
    EXPECT_EQ(p.app.EmbeddedFileCount(), 0);
}

TEST(ShellDocumentLoad, RootThatIsNoContainerOrADamagedSkinBlockFailTheLoad) {
    // Each document has a single fault: the first has a plain module where the root container
    // belongs, and the second pairs the usual good root with a bad skin block, so the root can't
    // be what fails it.
    for (const std::string& fields :
         {std::string(R"("root": {"class": "CTestModule", "title": "x"})"),
          std::string(R"("skins": 1, "skin_block": "01000000", "root": )") + simple_root()}) {
        qv::scoped_capture boxes;
        loaded_patch p(document_json(fields));
        EXPECT_FALSE(p.load());
        EXPECT_EQ(boxes.sink.count(), 1u);
    }
}

TEST(ShellDocumentLoad, TopModuleIsTheFirstContainerSwitchedOn) {
    // "Loose" is no container and "Off" is switched off, so both are passed over. "Later" would
    // qualify too and shows that the search stops at the first match, "On".
    const std::string root =
        R"({"class": "CTestContainer", "title": "Main", "children": [)"
        R"({"class": "CTestModule", "title": "Loose"},)"
        R"({"class": "CTestContainer", "title": "Off", "off": true},)"
        R"({"class": "CTestContainer", "title": "On"}, {"class": "CTestContainer", "title": "Later"}]})";
    loaded_patch p(document_json("\"root\": " + root));
    ASSERT_TRUE(p.load());
    EXPECT_EQ(top_title(p.doc()), "On");

    // No container switched on: the load succeeds, there is no top module.
    loaded_patch q(document_json(
        R"("root": {"class": "CTestContainer", "title": "Main", "children": [{"class": "CTestModule"}, )"
        R"({"class": "CTestContainer", "off": true}]})"));
    EXPECT_TRUE(q.load());
    // A null top module is a valid state of a loaded document, so whoever asks for it must check,
    // as top_title does.
    EXPECT_EQ(q.doc()->GetTopModule(), nullptr);
}

TEST(ShellDocumentSnapshot, RestoreMakesTheSnapshotsContainerTheRootAndSaveIsRefused) {
    loaded_patch p(document_json("\"root\": " + simple_root()));
    ASSERT_TRUE(p.load());
    CCorvaluneDocVST* doc = p.doc();
    const std::string other = R"({"class": "CTestContainer", "title": "Main", "children": [)"
                              R"({"class": "CTestModule", "title": "Loose"}, )"
                              R"({"class": "CTestContainer", "title": "Other", "children": [)"
                              R"({"class": "CTestModule", "title": "Osc"}, {"class": "CTestModule"}]}]})";
    // A snapshot holds just the root object, without the version and header fields that come first
    // in a document.
    const std::vector<uint8_t> snapshot = patch_bytes(R"({"content": [{"object": )" + other + "}]}");

    // Undo snapshots are never written: the document's classes only load.
    std::vector<uint8_t> bytes = {1, 2, 3, 4};
    // The position is moved to the end so that both kinds of write would show: one over the old
    // bytes changes the content, and one after them changes the length.
    CMemFile untouched(bytes.data(), bytes.size());
    untouched.SeekToEnd();
    EXPECT_FALSE(doc->SaveSnapshot(untouched));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(untouched.GetLength(), 4u);

    // A damaged snapshot, or one of another class, changes nothing.
    const std::vector<uint8_t> cut(snapshot.begin(), snapshot.end() - 3);
    // This one is well formed, but its object is a plain module, so it can be refused only for its
    // class.
    const std::vector<uint8_t> module = patch_bytes(R"({"content": [{"object": {"class": "CTestModule"}}]})");
    for (const auto* bad : {&cut, &module}) {
        CMemFile f(bad->data(), bad->size());
        EXPECT_FALSE(doc->RestoreSnapshot(f));
        // The old patch still answers, so the root may be replaced only after the new one has been
        // read whole and found to be a container.
        EXPECT_EQ(top_title(doc), "Synth");
        EXPECT_TRUE(doc->IsLoaded());
    }

    // Read from the file's start, whatever its position: the new root takes
    // the old one's place and is set up like a loaded one.
    CMemFile f(snapshot.data(), snapshot.size());
    // A read that began at the current position would find nothing here.
    f.SeekToEnd();
    ASSERT_TRUE(doc->RestoreSnapshot(f));
    EXPECT_EQ(top_title(doc), "Other");
    patch_container* root = doc->GetRootContainer();
    ASSERT_NE(root, nullptr);
    // "Loose" and "Other" are the root's own children; the two modules inside "Other" don't count.
    EXPECT_EQ(root->GetModuleCount(), 2);
    EXPECT_EQ(root->AsDocOb()->GetParent(), nullptr);
    // The cast turns the document into the base type the modules hold, so both sides of the
    // comparison have the same type.
    EXPECT_EQ(root->AsDocOb()->GetDocument(), static_cast<document_services*>(doc));
    EXPECT_FALSE(dynamic_cast<CTestContainer*>(root)->loaded_mark_in_setup) << "clear while it was set up";
    EXPECT_TRUE(doc->IsLoaded());

    // The same bytes restore the same patch again.
    f.SeekToBegin();
    ASSERT_TRUE(doc->RestoreSnapshot(f));
    EXPECT_EQ(top_title(doc), "Other");
    // The second restore builds a new root instead of handing back the first. The old pointer is
    // only compared, never followed, as its object may be gone by now.
    EXPECT_NE(doc->GetRootContainer(), root);
}

TEST(ShellDocumentLoad, SecondLoadReplacesTheDocument) {
    loaded_patch p(document_json("\"root\": " + simple_root()));
    ASSERT_TRUE(p.load());
    // The file changes under the same application and the same path. The new root has no title, so
    // "Other" can only come from its child container.
    write_file(p.folder.file("Organ.dat"),
               patch_bytes(document_json(R"("root": {"class": "CTestContainer", "children": [)"
                                         R"({"class": "CTestContainer", "title": "Other"}]})")));
    ASSERT_TRUE(p.load());
    EXPECT_EQ(top_title(p.doc()), "Other");
}

} // namespace
