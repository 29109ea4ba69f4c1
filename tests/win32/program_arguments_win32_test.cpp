// qvpatch.exe and qvhost.exe take their command line as the system hands
// it, UTF-16, so names outside the code page reach them: the patch tool
// builds a description whose folder, name and picture's folder are Greek
// and CJK into a patch of such a name, and the host renders a plug-in of
// such a name into a WAV file of one.
#include "framework/os.h"
#include "framework/utf8_path.h"
#include "tests/modules/files/wave_fixture.h"
#include "tests/win32/wide_command_line.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string windows_form(const std::string& path) {
    return qv::native_path(CString(path.c_str())).c_str();
}

uintmax_t size_of(const std::string& path) {
    std::error_code ec;
    const uintmax_t n = fs::file_size(qv::utf8_path(path), ec);
    return ec ? 0 : n;
}

} // namespace

TEST(ProgramArgumentsWin32, NamesOutsideTheCodePageReachThePatchToolAndTheHost) {
    temp_folder scratch("program_arguments");
    const std::string place = windows_form(scratch.path) + "\\Ήχοι 音";
    const std::string source = std::string(QV_SOURCE_DIR) + "/tests/plugins/corvalune/";
    fs::create_directories(qv::utf8_path(place + "\\editor_skin"));
    fs::copy_file(qv::utf8_path(source + "analyser_patch.json"), qv::utf8_path(place + "\\αναλυτής.json"));
    fs::copy_file(qv::utf8_path(source + "editor_skin/background.png"),
                  qv::utf8_path(place + "\\editor_skin\\background.png"));
    fs::copy_file(qv::utf8_path(QV_SINE_PLUGIN), qv::utf8_path(place + "\\ημίτονο.dll"));
    const struct {
        const char* program;
        std::vector<std::string> arguments;
        std::string written;
    } cases[] = {
        {QV_QVPATCH_PROGRAM, {place + "\\αναλυτής.json", place + "\\έξοδος.dat"}, place + "\\έξοδος.dat"},
        {QV_QVHOST_PROGRAM,
         {"render", place + "\\ημίτονο.dll", "-o", place + "\\ήχος 音.wav", "-s", "0.1", "-q"},
         place + "\\ήχος 音.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(qv::test::run_with_wide_command_line(windows_form(c.program), c.arguments), 0);
        EXPECT_GT(size_of(c.written), 44u) << "written whole";
    }
}
