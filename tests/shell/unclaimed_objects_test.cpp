// Objects a patch file names only by reference (a wire in a plug's list that
// no container holds, the twin of a wall plug that no module holds, a child
// that is no module) belong to nobody. The loader frees them with the load,
// so opening and closing a patch again and again keeps the host's memory flat.
#include "document/CContainer.h"
#include "document/CPlugIO2.h"
#include "document/CUG.h"
#include "tests/shell/shell_fixture.h"
#include "tools/patchbuilder/patch_builder.h"
#include "tools/patchwriter/patch_writer.h"
#include "tools/qvhost/host_context.h"
#include "tools/qvhost/plugin_instance.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

using qv::json::value;

value& field(value& node, std::string_view key) {
    for (auto& [k, v] : node.members())
        if (k == key) return v;
    throw std::logic_error("no field " + std::string(key));
}

bool is_text(value& node, std::string_view key, std::string_view text) {
    const value* v = node.find(key);
    return v && v->is_string() && v->as_string() == text;
}

value& child_where(value& container, std::string_view key, std::string_view text) {
    for (value& c : field(container, "children").as_array())
        if (c.is_object() && is_text(c, key, text)) return c;
    throw std::logic_error("no child with " + std::string(key) + " " + std::string(text));
}

value snippet(const std::string& json) {
    return qv::json::parse(json);
}

// The pass-through test patch with `strays` of each kind of object nobody
// owns added to it.
std::vector<uint8_t> patch_with_strays(int strays) {
    value d = qv::patch::build_description(read_file(std::string(QV_SOURCE_DIR) + "/tests/plugins/corvalune/thru_patch.json"));
    value& root = field(field(d, "document"), "root");
    value& thru = child_where(root, "title", "Thru");
    value& left_in = field(child_where(thru, "title", "Left"), "plugs").as_array().at(0);
    const std::string in_id = field(left_in, "id").as_string();
    value& io_plugs = field(child_where(thru, "type", "IO Mod"), "plugs");
    for (int i = 0; i < strays; ++i) {
        field(left_in, "wires").push(snippet(R"({"class": "CLine2", "source": {"ref": ")" + in_id +
                                             R"("}, "destination": {"ref": ")" + in_id + R"("}})"));
        io_plugs.push(snippet(R"({"class": "CPlugIO2", "name": "Stray", "direction": 1, )"
                              R"("partner": {"class": "CPlugIO2", "name": "Twin", "direction": 2}})"));
        field(root, "children").push(snippet(R"({"class": "CLine"})"));
    }
    return qv::patch::write_patch(d);
}

CContainer* child_container(CDocOb* c, const char* title) {
    for (CDocOb* d : static_cast<CContainer*>(c)->GetChildren())
        if (auto* k = dynamic_cast<CContainer*>(d); k && k->GetTitle() == title) return k;
    return nullptr;
}

CUG* child_module(CContainer* c, const char* title) {
    for (CDocOb* d : c->GetChildren())
        if (auto* m = dynamic_cast<CUG*>(d); m && m->GetTitle() == title) return m;
    return nullptr;
}

// Resident memory of this process in kB.
long resident_kb() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

TEST(UnclaimedObjects, TheLoaderFreesWhatNobodyOwnsAndKeepsThePatchWhole) {
    scratch_folder folder;
    write_file(folder.file("Thru.dat"), patch_with_strays(3));
    CCorvaluneAppVST app;
    ASSERT_TRUE(app.LoadDocument(folder.file("Thru.so").c_str()));
    CContainer* thru = child_container(app.GetVstDocument()->GetRootContainer()->AsDocOb(), "Thru");
    ASSERT_NE(thru, nullptr);
    // The stray wires went with the load; the real one into "Left" stays.
    CUG* left = child_module(thru, "Left");
    ASSERT_NE(left, nullptr);
    ASSERT_FALSE(left->GetPlugs().empty());
    EXPECT_EQ(left->GetPlugs()[0]->GetLines().size(), 1u);
    // The wall plugs whose twins nobody held forgot them.
    int strays = 0;
    for (CPlug2* p : thru->GetIoModule()->GetPlugs()) {
        auto* io = dynamic_cast<CPlugIO2*>(p);
        if (!io || io->GetName() != "Stray") continue;
        ++strays;
        EXPECT_EQ(io->GetTwin(), nullptr);
    }
    EXPECT_EQ(strays, 3);
    // The patch still builds and runs.
    app.SetSampleRate(44100);
    app.SetBlockSize(64);
    EXPECT_TRUE(app.RebuildEngine(app.GetVstDocument()->GetRootContainer()));
}

#if defined(__SANITIZE_ADDRESS__)
// Freed memory waits in the sanitizer's quarantine, so resident memory says
// nothing there; its leak checker watches a short run instead.
constexpr bool measures_memory = false;
#else
constexpr bool measures_memory = true;
#endif

// QV_OPEN_CLOSE_CYCLES sets the number of cycles (CI runs a few; the
// figure is printed).
TEST(UnclaimedObjects, OpenAndCloseCyclesOfALargePatchKeepMemoryFlat) {
    const char* env = std::getenv("QV_OPEN_CLOSE_CYCLES");
    const int cycles = env ? std::max(std::atoi(env), 1) : measures_memory ? 12 : 1;
    scratch_folder folder;
    const std::string library = folder.file("Large.so");
    std::filesystem::copy_file(QV_PLAYER, library);
    const std::vector<uint8_t> bytes = patch_with_strays(measures_memory ? 4000 : 200);
    write_file(folder.file("Large.dat"), bytes);

    qvhost::host_context host;
    // Keeps the library loaded, as a host with one instance open does.
    qvhost::plugin_instance anchor(library, host);
    auto cycle = [&] {
        qvhost::plugin_instance p(library, host);
        p.open();
        p.set_sample_rate(44100);
        p.set_block_size(256);
        p.resume();
        p.suspend();
    };
    for (int i = 0; i < (measures_memory ? 3 : 0); ++i) cycle();
    const long before = resident_kb();
    for (int i = 0; i < cycles; ++i) cycle();
    const long grown = resident_kb() - before;
    std::printf("%d open and close cycles of a %zu kB patch: resident memory grew by %ld kB\n", cycles,
                bytes.size() / 1024, grown);
    if (measures_memory) {
        EXPECT_LT(grown, 4 * 1024);
    }
}
