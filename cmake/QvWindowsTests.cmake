# The Windows test program (tests/CMakeLists.txt includes this in a Windows
# build): the engine, document and shell suites, built against the
# GoogleTest sources Debian ships, run under Wine by scripts/windows-build.sh
# as one process. Suites that need what Windows builds lack stay out: the
# editor (no display yet), the X display, and tools that stay on Linux
# (the validator, the state commands, the patch tool's program).

set(QV_GTEST_SOURCE /usr/src/googletest CACHE PATH "The GoogleTest sources (Debian's libgtest-dev)")
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE) # GoogleTest's own Windows threads
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${QV_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(qv_windows_suites engine document shell)
set(test_srcs "")
foreach(suite ${qv_windows_suites})
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${suite}/*_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${suite}/*_fixture.cpp)
  list(APPEND test_srcs ${found})
endforeach()
# What needs the editor (no display yet) or the validator and the patch
# tool's program, which stay on Linux.
set(qv_windows_left_out
    shell/editor_test shell/editor_.*_test shell/app_file_dialog_test shell/dialogs_test
    shell/corvalune_saved_values_test shell/corvalune_threads_test shell/outside_files_test shell/patch_trust_test)
foreach(pattern ${qv_windows_left_out})
  list(FILTER test_srcs EXCLUDE REGEX "/${pattern}\\.cpp$")
endforeach()
# The fixtures of other suites these use, and the tests of what the
# Windows build ports.
foreach(source modules/module_rig_fixture.cpp modules/soundfont/soundfont_bytes_fixture.cpp
               modules/soundfont/riff_bytes_fixture.cpp modules/midi/voice_fixture.cpp framework/c_format_test.cpp
               panel/png_images_test.cpp panel/png_fixture.cpp modules/files/wave_fixture.cpp
               modules/files/wave_installed_test.cpp modules/files/wave_player_test.cpp
               modules/files/wave_recorder_test.cpp)
  list(APPEND test_srcs ${CMAKE_CURRENT_SOURCE_DIR}/${source})
endforeach()

add_executable(qv_tests ${test_srcs})
target_link_libraries(qv_tests PRIVATE qv_qvhost qv_shell qv_hosting qv_panel_modules qv_panel ${qv_module_libraries} qv_signal
                      qv_document qv_engine qv_qvpatch qv_patchbuilder qv_patchwriter qv_gui qv_framework gtest
                      gtest_main)
# The PNG fixtures are written with zlib.
find_package(ZLIB REQUIRED)
target_link_libraries(qv_tests PRIVATE ZLIB::ZLIB)
if(QV_PRECOMPILED_HEADERS)
  target_precompile_headers(qv_tests PRIVATE <gtest/gtest.h> <algorithm> <array> <atomic> <chrono> <cmath> <cstdint>
                            <cstring> <filesystem> <fstream> <functional> <map> <memory> <mutex> <sstream> <string>
                            <thread> <vector>)
endif()
# The test program's own sources and GoogleTest unoptimised: they compile
# in two thirds of the time -O1 takes, and the suites still run in seconds
# under Wine; what they test keeps the build's level.
target_compile_options(qv_tests PRIVATE -O0)
target_compile_options(gtest PRIVATE -O0)
target_compile_options(gtest_main PRIVATE -O0)
target_compile_options(qv_tests PRIVATE -Wno-restrict -include ${CMAKE_CURRENT_SOURCE_DIR}/win32/posix_stand_ins.h)
# In the Linux program's units (tests/CMakeLists.txt): as many, so that
# each holds some of the sources of its Linux twin and no names meet that
# do not meet there.
qv_unity_build(qv_tests UNITS 24)
if(QV_UNITY_BUILD)
  target_compile_options(qv_tests PRIVATE -Wno-subobject-linkage)
endif()

# test_paths.h, as the Linux test program has it (tests/CMakeLists.txt),
# the paths as Wine shows the Linux folders to the program (QV_WINE_DRIVE).
set(QV_WINE_DRIVE "Z:" CACHE STRING "The Wine drive of the Linux root folder")
set_property(GLOBAL PROPERTY QV_TEST_PATHS "")
function(qv_test_path name value)
  set_property(GLOBAL APPEND PROPERTY QV_TEST_PATHS "${name}" "${QV_WINE_DRIVE}${value}")
endfunction()
qv_test_path(QV_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
qv_test_path(QV_BINARY_DIR "${PROJECT_BINARY_DIR}")
include(${PROJECT_SOURCE_DIR}/cmake/QvWindowsTestPlugins.cmake)
include(${PROJECT_SOURCE_DIR}/cmake/QvWindowsDisplayTests.cmake)
get_property(paths GLOBAL PROPERTY QV_TEST_PATHS)
set(declarations "")
set(macros "")
set(definitions "")
while(paths)
  list(POP_FRONT paths name value)
  string(TOLOWER ${name} variable)
  string(APPEND declarations "extern const char* const ${variable};\n")
  string(APPEND macros "#define ${name} (::qv_test_paths::${variable})\n")
  string(APPEND definitions "extern const char* const ${variable} = R\"qv(${value})qv\";\n")
endwhile()
set(made "// Made by cmake/QvWindowsTests.cmake for the Windows test program.\n")
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/test_paths/test_paths.h
     CONTENT "${made}#pragma once\nnamespace qv_test_paths {\n${declarations}}\n${macros}")
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/test_paths/test_paths.cpp
     CONTENT "${made}namespace qv_test_paths {\n${definitions}}\n")
target_include_directories(qv_tests PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/test_paths)
target_sources(qv_tests PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/test_paths/test_paths.cpp)
