# The Windows test program's tests of the editor on the system's windows
# (cmake/QvWindowsTests.cmake includes this): tests/win32/, run under Wine
# on an X server by scripts/windows-build.sh, with the host stand-in that
# makes windows of the system (it includes <windows.h>) and the window
# tests' helpers, each compiled alone: they join after the program's units
# were made.

file(GLOB qv_display_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win32/*_test.cpp)
set(qv_display_host ${CMAKE_CURRENT_SOURCE_DIR}/win32/win32_host_fixture.cpp)
target_sources(qv_tests PRIVATE ${qv_display_tests} ${qv_display_host}
                                ${CMAKE_CURRENT_SOURCE_DIR}/framework/gui/gui_fixture.cpp)
target_link_libraries(qv_tests PRIVATE user32 gdi32)
qv_test_path(QV_PINNED_FONTS "${PROJECT_SOURCE_DIR}/framework/gui/fonts/pinned-fonts.conf")
