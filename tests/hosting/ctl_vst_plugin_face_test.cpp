// The hosted plug-in's face on the panel: "LOAD ERROR" without its library,
// the program selector with it, and the library's rewrite time once a file
// update reloaded it.
#include "tests/framework/gui/gui_fixture.h"
#include "tests/hosting/ctl_vst_plugin_fixture.h"

#include "framework/gui/CBitmap.h"
#include "framework/gui/CDC.h"
#include "panel/CPaintObject.h"
#include "test_paths.h"

#include <gtest/gtest.h>
#include <chrono>
#include <ctime>
#include <filesystem>

namespace {

class CtlVstPluginFace : public qv::gui::test::gui_test {};

// Today at 9:05 local time.
std::filesystem::file_time_type five_past_nine() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
    return std::chrono::file_clock::from_sys(when);
}

} // namespace

TEST_F(CtlVstPluginFace, AnUnknownLibraryShowsLoadError) {
    vst_document_rig rig;
    auto m = rig.read("\"library\": \"absent.so\"", 64);
    ASSERT_FALSE(m->IsPluginLoaded());
    EXPECT_EQ(m->GetSize(), CSize(128, 50));
    qv::gui::test::expect_golden(paint_vst_plugin_face(*m), "vst_plugin_load_error");
}

TEST_F(CtlVstPluginFace, AReloadedLibraryShowsTheProgramAndWhenItWasCreated) {
    vst_document_rig rig;
    auto m = rig.made(QV_TEST_EFFECT);
    ASSERT_TRUE(m->IsPluginLoaded());
    m->SelectProgram(1);
    std::filesystem::last_write_time(rig.folder.file("qv_test_effect.so"), five_past_nine());
    m->OnFileUpdate();
    ASSERT_TRUE(m->IsPluginLoaded());
    EXPECT_EQ(m->GetDisplayHour(), 9);
    EXPECT_EQ(m->GetDisplayMinute(), 5);
    // A new instance starts at its first program.
    qv::gui::test::expect_golden(paint_vst_plugin_face(*m), "vst_plugin_created");
}
