// Loading nested plug-ins: what is refused before the system's loader ever
// sees it, what fails after, each reported once in the words a user reads;
// the Debian plug-ins and a copy of our own library loaded from a module
// folder give what the host tool finds in them.
#include "tests/hosting/nested_plugin_fixture.h"

#include "engine/patch_origin.h"
#include "framework/message_box.h"
#include "hosting/VST_Wrapper_List.h"
#include "test_paths.h"

#include <gtest/gtest.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <elf.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>

namespace fs = std::filesystem;

namespace {

std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

bool still_mapped(const std::string& path) {
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

std::string format(const char* text, const std::string& path) {
    return CString::Formatted(text, path.c_str()).str();
}

} // namespace

TEST(NestedPluginLoad, FailuresAreReportedOnceAndLeaveNothingLoaded) {
    const int listed = VST_Wrapper_List::Instance().Count();
    module_folder elsewhere;
    struct row {
        const char* what;
        std::function<std::string(nested_rig&)> place; // the path to load
        std::string message;                           // %s: the path, %f: the folder
        bool freed = true;
        bool ran = true; // whether the library was loaded at all
    };
    const std::string plain = nested_form("plain");
    const row rows[] = {
        {"no entry point", [](nested_rig& r) { return r.folder.add(QV_NO_ENTRY_LIBRARY); },
         "Can't open VST Plugin. (Plugin Entrypoint call failed). (%s)."},
        {"no effect", [](nested_rig& r) { return r.folder.add(QV_REFUSING_PLUGIN); },
         "Can't open VST Plugin. (not a vst plugin). (%s)."},
        {"bad magic", [](nested_rig& r) { return r.folder.add(nested_form("bad_magic")); },
         "Can't open VST Plugin. (not a vst plugin). (%s)."},
        {"no dispatcher", [](nested_rig& r) { return r.folder.add(nested_form("no_dispatcher")); },
         "Can't open VST Plugin. (not a vst plugin: its effect has no dispatcher). (%s)."},
        {"no process routine", [](nested_rig& r) { return r.folder.add(nested_form("no_process")); },
         "Can't open VST Plugin. (not a vst plugin: its effect has no process routine). (%s)."},
        {"100,000 outputs", [](nested_rig& r) { return r.folder.add(nested_form("outputs100000")); },
         "Can't open VST Plugin. (it declares 0 inputs and 100000 outputs, each must be 0 to 1024). (%s)."},
        {"-7 outputs", [](nested_rig& r) { return r.folder.add(nested_form("outputs_minus7")); },
         "Can't open VST Plugin. (it declares 0 inputs and -7 outputs, each must be 0 to 1024). (%s)."},
        {"100,000 inputs", [](nested_rig& r) { return r.folder.add(nested_form("huge_counts")); },
         "Can't open VST Plugin. (it declares 100000 inputs and 65 outputs, each must be 0 to 1024). (%s)."},
        {"entry never returns", [](nested_rig& r) { return r.folder.add(nested_form("hang_entry")); },
         "Can't open VST Plugin. (no answer from the plug-in). (%s).", false},
        {"effOpen never returns", [](nested_rig& r) { return r.folder.add(nested_form("hang_open")); },
         "Can't open VST Plugin. (no answer from the plug-in). (%s).", false},
        {"a Windows file",
         [](nested_rig& r) {
             write_bytes(r.folder.file("win.dll"), "MZ" + std::string(500, '\x90'));
             return r.folder.file("win.dll");
         },
         "Can't load VST Plugin(a Windows library). (%s).", true, false},
        {"a 32-bit ELF",
         [&](nested_rig& r) {
             std::string b = bytes_of(plain);
             b[EI_CLASS] = ELFCLASS32;
             write_bytes(r.folder.file("old.so"), b);
             return r.folder.file("old.so");
         },
         "Can't load VST Plugin(not a 64-bit ELF file). (%s).", true, false},
        {"a relative path",
         [&](nested_rig& r) {
             r.folder.add(plain);
             return std::string("qv_nested_plain.so");
         },
         "Can't load VST Plugin(not an absolute path). (%s).", true, false},
        {"outside the folder", [&](nested_rig&) { return elsewhere.add(plain, "outside.so"); },
         "Can't load VST Plugin(not inside the module folder). (%s).", true, false},
        {"a link out of the folder",
         [&](nested_rig& r) {
             fs::create_symlink(elsewhere.add(plain, "target.so"), r.folder.path / "link.so");
             return r.folder.file("link.so");
         },
         "Can't load VST Plugin(not inside the module folder). (%s).", true, false},
        {"a folder others can write",
         [&](nested_rig& r) {
             fs::create_directory(r.folder.path / "open");
             fs::permissions(r.folder.path / "open", fs::perms::others_write, fs::perm_options::add);
             return r.folder.add(plain, "open/in_open.so");
         },
         "Can't load VST Plugin(%f/open is writable by others). (%s).", true, false},
    };
    for (const row& r : rows) {
        // Only the hanging forms wait out the short deadline; the others get
        // the whole default one, so a busy machine cannot turn their answer
        // into "no answer".
        nested_rig rig(r.freed ? VST_Wrapper::default_deadline_ms : 300);
        qv::scoped_capture boxes;
        const std::string path = r.place(rig);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(rig.wrapper.LoadPlugin(path.c_str(), nullptr), 1) << r.what;
        const auto took = std::chrono::steady_clock::now() - started;
        std::string want = r.message;
        if (auto at = want.find("%f"); at != std::string::npos) want.replace(at, 2, rig.folder.path.string());
        ASSERT_EQ(boxes.sink.count(), 1u) << r.what;
        EXPECT_EQ(boxes.sink.at(0).text.str(), format(want.c_str(), path)) << r.what;
        EXPECT_FALSE(rig.wrapper.IsLoaded()) << r.what;
        EXPECT_TRUE(rig.wrapper.GetPath().IsEmpty()) << r.what;
        EXPECT_FALSE(VST_Wrapper_List::Instance().Contains(&rig.wrapper)) << r.what;
        EXPECT_EQ(VST_Wrapper_List::Instance().Count(), listed) << r.what;
        const std::string resolved =
            fs::weakly_canonical(fs::path(path).is_absolute() ? path : rig.folder.file(path));
        if (!r.ran) {
            EXPECT_FALSE(fs::exists(resolved + ".loaded")) << r.what << ": the library was loaded";
        } else if (!r.freed) {
            EXPECT_GE(took, std::chrono::milliseconds(300)) << r.what;
            EXPECT_TRUE(still_mapped(resolved)) << r.what << ": its code may still run";
        } else if (r.ran) {
            EXPECT_FALSE(still_mapped(resolved)) << r.what << ": freed";
        }
        // A refused record that has a dispatcher was closed, so it freed what
        // it made (its log is written on effClose).
        if (std::string(r.what) == "no process routine" || std::string(r.what).find("puts") != std::string::npos) {
            EXPECT_TRUE(fs::exists(resolved + ".ops")) << r.what << ": never closed";
        }
    }
}

TEST(NestedPluginLoad, APatchThatMayNotRunCodeLoadsNoPluginAndSaysSoOnce) {
    nested_rig rig;
    patch_origin origin;
    origin.set_file("/songs/gift.dat", "00", false);
    qv::scoped_capture boxes;
    for (const char* name : {"a.so", "b.so"}) {
        const std::string path = rig.folder.add(nested_form("plain"), name);
        EXPECT_EQ(rig.wrapper.LoadPlugin(path.c_str(), &origin), 1);
        EXPECT_FALSE(fs::exists(path + ".loaded")) << name;
    }
    ASSERT_EQ(boxes.sink.count(), 1u);
    EXPECT_EQ(boxes.sink.at(0).text.Find("The patch \"/songs/gift.dat\" may not run the VST plug-in \""), 0)
        << boxes.sink.at(0).text.c_str();
    EXPECT_GE(boxes.sink.at(0).text.Find("qvpatch trust"), 0);

    origin.set_built_in();
    EXPECT_EQ(rig.load("plain"), 0) << "a patch built into the library is trusted";
}

TEST(NestedPluginLoad, TheHostFlagLoadsAPrivateCopyThatGoesWithTheLibrary) {
    nested_rig rig;
    rig.host.host_flag = true;
    ASSERT_EQ(rig.load("plain"), 0);
    EXPECT_EQ(rig.wrapper.GetPath(), rig.path.c_str());
    std::vector<fs::path> copies;
    for (const auto& e : fs::directory_iterator(rig.folder.path))
        if (e.path().extension() == ".tmp") copies.push_back(e.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].filename().string().find("qv_nested_plain."), 0u);
    EXPECT_EQ(fs::status(copies[0]).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(fs::exists(copies[0].string() + ".loaded")) << "the copy is what runs";
    EXPECT_FALSE(fs::exists(rig.path + ".loaded"));
    rig.wrapper.Unload();
    EXPECT_FALSE(fs::exists(copies[0]));

    // An original the folder may not load is not copied into it either.
    module_folder elsewhere;
    qv::scoped_capture boxes;
    const std::string outside = elsewhere.add(nested_form("plain"));
    EXPECT_EQ(rig.wrapper.LoadPlugin(outside.c_str(), nullptr), 1);
    EXPECT_EQ(boxes.sink.last_text().str(),
              format("Can't load VST Plugin(not inside the module folder). (%s).", outside));
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(rig.folder.path)) files += e.path().extension() == ".tmp";
    EXPECT_EQ(files, 0u);
}

namespace {

struct info_of_qvhost {
    std::string name;
    int inputs = -1, outputs = -1, programs = -1, parameters = -1;
    std::vector<std::string> program_names, parameter_names;
};

info_of_qvhost qvhost_info(const std::string& library) {
    info_of_qvhost info;
    std::string out;
    if (std::FILE* p = popen((std::string(QV_QVHOST) + " info '" + library + "' 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    const std::regex field(R"(^(\w[\w ]*):\s+(.*)$)"), item(R"(^\s+(\d+)  (.*)$)");
    std::vector<std::string>* list = nullptr;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, field)) {
            const std::string key = m[1], value = m[2];
            list = nullptr;
            if (key == "name") info.name = value;
            if (key == "inputs") info.inputs = std::stoi(value);
            if (key == "outputs") info.outputs = std::stoi(value);
            if (key == "programs") info.programs = std::stoi(value), list = &info.program_names;
            if (key == "parameters") info.parameters = std::stoi(value), list = &info.parameter_names;
        } else if (list && std::regex_match(line, m, item)) {
            const std::string text = m[2];
            list->push_back(list == &info.parameter_names ? text.substr(0, text.find(" = ")) : text);
        }
    }
    return info;
}

} // namespace

TEST(NestedPluginLoad, DebianPluginsAndACopyOfOurLibraryAnswerAsTheHostToolFindsThem) {
    const char* libraries[] = {
        "/usr/lib/lxvst/DragonflyRoomReverb-vst.so",     // "main" only
        "/usr/lib/vst/Kars-vst.so",                      // "main" only
        "/usr/lib/vst/lsp-plugins/comp-delay-stereo.so", // "VSTPluginMain" only, no programs
        "/usr/lib/vst/ZynEcho.so",                       // "main" only, one program
        QV_CORVALUNE_PLUGIN,                             // two copies of our library in one process
    };
    for (const char* library : libraries) {
        ASSERT_TRUE(fs::exists(library)) << library << " (see PACKAGES in scripts/common.sh)";
        nested_rig rig;
        const std::string path = rig.folder.add(library);
        const info_of_qvhost want = qvhost_info(path);
        ASSERT_FALSE(want.name.empty()) << library;
        qv::scoped_capture boxes;
        ASSERT_EQ(rig.wrapper.LoadPlugin(path.c_str(), nullptr), 0) << boxes.sink.last_text().c_str();
        EXPECT_EQ(rig.wrapper.GetName(), want.name.c_str()) << library;
        EXPECT_EQ(rig.wrapper.GetNumInputs(), want.inputs) << library;
        EXPECT_EQ(rig.wrapper.GetNumOutputs(), want.outputs) << library;
        EXPECT_EQ(rig.wrapper.GetNumPrograms(), want.programs) << library;
        EXPECT_EQ(rig.wrapper.GetNumParams(), want.parameters) << library;
        ASSERT_EQ(rig.wrapper.GetProgramNameCount(), want.programs) << library;
        for (int i = 0; i < want.programs; ++i)
            EXPECT_EQ(rig.wrapper.GetProgramNameAt(i), want.program_names.at(i).c_str())
                << library << " " << i;
        ASSERT_EQ(static_cast<int>(want.parameter_names.size()), want.parameters) << library;
        for (int i = 0; i < want.parameters; ++i)
            EXPECT_EQ(rig.wrapper.GetParameterName(i), want.parameter_names[i].substr(0, 20).c_str())
                << library << " " << i;
        // LSP's shared library keeps what its constructors allocate for the
        // life of the process; mapped, its data stays where the leak checker
        // looks. ZynEcho's effClose leaves its effect record behind.
#ifdef __SANITIZE_ADDRESS__
        if (fs::path(library).filename() == "ZynEcho.so") __lsan_ignore_object(rig.wrapper.GetEffect());
#endif
        for (const auto& e : fs::directory_iterator("/usr/lib/vst/lsp-plugins"))
            if (e.path().filename().string().rfind("lsp-plugins-vst2-", 0) == 0)
                dlopen(e.path().c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        rig.wrapper.Unload();
        EXPECT_FALSE(VST_Wrapper_List::Instance().Contains(&rig.wrapper));
    }
}
