# The Windows test program's tests of the editor on the system's windows,
# of the system's file dialogs, shell and sound player, and of the command
# line of the Windows tools (cmake/QvWindowsTests.cmake includes this):
# tests/win32/, run under Wine by scripts/windows-build.sh (all but the
# last on an X server), with the host stand-in that makes windows of the
# system, the user at a file dialog and the starter of programs (each
# includes <windows.h>), the window tests' helpers and the host tool's
# editor display, each compiled alone: they join after the program's units
# were made. Their plug-ins: the editor test plug-in, its patch made by the
# Linux build's patch tool, and the nested test plug-in's editor form;
# their programs: qvpatch.exe and qvhost.exe.

if(NOT TARGET qvpatch_editor)
  message(FATAL_ERROR "The Windows tests need the editor test plug-in's patch tool of a Linux build with its tests "
                      "(qvpatch_editor in QV_HOST_TOOLS), or -DQV_BUILD_TESTS=OFF")
endif()
file(GLOB qv_display_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win32/*_test.cpp)
target_sources(qv_tests PRIVATE ${qv_display_tests} ${CMAKE_CURRENT_SOURCE_DIR}/win32/win32_host_fixture.cpp
                                ${CMAKE_CURRENT_SOURCE_DIR}/win32/file_dialog_driver.cpp
                                ${CMAKE_CURRENT_SOURCE_DIR}/win32/wide_command_line.cpp
                                ${CMAKE_CURRENT_SOURCE_DIR}/framework/gui/gui_fixture.cpp
                                ${CMAKE_CURRENT_SOURCE_DIR}/panel/visual_fixture.cpp
                                ${CMAKE_CURRENT_SOURCE_DIR}/hosting/ctl_vst_plugin_fixture.cpp
                                ${CMAKE_CURRENT_SOURCE_DIR}/hosting/nested_plugin_fixture.cpp
                                ${PROJECT_SOURCE_DIR}/tools/qvhost/editor_display.cpp)
target_link_libraries(qv_tests PRIVATE user32 gdi32)
# The shell's and sound player's tests: a file type whose verbs start the
# shell probe, registered by the test.
add_executable(qv_shell_probe ${CMAKE_CURRENT_SOURCE_DIR}/win32/shell_probe.cpp)
target_link_libraries(qv_shell_probe PRIVATE shell32)
target_sources(qv_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/win32/probe_file_type.cpp)
target_link_libraries(qv_tests PRIVATE advapi32)
qv_test_path(QV_SHELL_PROBE "$<TARGET_FILE:qv_shell_probe>")
add_dependencies(qv_tests qv_shell_probe)
qv_test_path(QV_PINNED_FONTS "${PROJECT_SOURCE_DIR}/framework/gui/fonts/pinned-fonts.conf")

set(qv_editor_plugin ${PROJECT_SOURCE_DIR}/tests/plugins/corvalune)
qv_add_corvalune_plugin(qv_corvalune_editor PATCH ${qv_editor_plugin}/editor_patch.json PATCH_TOOL qvpatch_editor
                        SOURCES ${PROJECT_SOURCE_DIR}/tests/shell/test_knob_fixture.cpp
                        ${qv_editor_plugin}/editor_classes.cpp
                        PATCH_FILES ${qv_editor_plugin}/editor_skin/background.png
                        ${qv_editor_plugin}/editor_skin/knob.png ${qv_editor_plugin}/editor_skin/lines.png)
qv_test_path(QV_CORVALUNE_EDITOR "$<TARGET_FILE:qv_corvalune_editor>")
add_dependencies(qv_tests qv_corvalune_editor)

set(qv_nested_sources ${PROJECT_SOURCE_DIR}/tests/plugins/nested)
set(qv_nested_dir ${PROJECT_BINARY_DIR}/tests/plugins/nested)
qv_add_plugin(qv_nested_editor ${qv_nested_sources}/nested_plugin.cpp
              ${qv_nested_sources}/win32/editor_window_win32.cpp ${qv_nested_sources}/win32/library_path_win32.cpp)
target_compile_definitions(qv_nested_editor PRIVATE QV_NESTED_EDITOR)
target_link_libraries(qv_nested_editor PRIVATE user32 gdi32)
set_target_properties(qv_nested_editor PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${qv_nested_dir})
qv_test_path(QV_NESTED_PLUGINS "${qv_nested_dir}")
add_dependencies(qv_tests qv_nested_editor)

# The tools the command line test starts.
qv_test_path(QV_QVPATCH_PROGRAM "$<TARGET_FILE:qvpatch_program>")
qv_test_path(QV_QVHOST_PROGRAM "$<TARGET_FILE:qvhost>")
add_dependencies(qv_tests qvpatch_program qvhost)
