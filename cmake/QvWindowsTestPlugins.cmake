# The plug-ins and module libraries the Windows test program loads (as
# cmake/QvWindowsTests.cmake builds it), made as tests/plugins/ makes them
# for the Linux program but only those its suites use, and the test effect
# and sine instrument. Their patches are made by the Linux build's patch
# tools (QV_HOST_TOOLS).

if(NOT TARGET qvpatch_levels)
  message(FATAL_ERROR "The Windows tests need the level modules' patch tool of a Linux build with its tests "
                      "(qvpatch_levels in QV_HOST_TOOLS), or -DQV_BUILD_TESTS=OFF")
endif()
set(qv_plugin_sources ${PROJECT_SOURCE_DIR}/tests/plugins)
set(qv_corvalune_tests ${qv_plugin_sources}/corvalune)

qv_add_plugin(qv_sine_plugin ${qv_plugin_sources}/sine_plugin/sine_plugin.cpp)
qv_add_plugin(qv_test_effect ${qv_plugin_sources}/test_synth/test_synth.cpp)
target_compile_definitions(qv_test_effect PRIVATE QV_TEST_EFFECT)
qv_test_path(QV_SINE_PLUGIN "$<TARGET_FILE:qv_sine_plugin>")
qv_test_path(QV_TEST_EFFECT "$<TARGET_FILE:qv_test_effect>")

# The registry's test module library (tests/plugins/module_library/), with
# the interface version Windows builds ask for.
add_library(test_module_library MODULE ${qv_plugin_sources}/module_library/module_library.cpp
                                       ${PROJECT_SOURCE_DIR}/tests/win32/module_abi_version.cpp)
target_compile_definitions(test_module_library PRIVATE QVM_TWO_MODULES)
target_include_directories(test_module_library PRIVATE ${PROJECT_SOURCE_DIR})
set_target_properties(test_module_library PROPERTIES PREFIX "" OUTPUT_NAME two_modules SUFFIX ".qvm"
                      LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests/plugins)
# Its own functions exported, not those of the run-time libraries inside.
target_link_options(test_module_library PRIVATE -Wl,--exclude-libs,ALL)
# One of the older form, without the version: refused here.
add_library(older_module_library MODULE ${qv_plugin_sources}/module_library/module_library.cpp)
target_compile_definitions(older_module_library PRIVATE QVM_OLDER)
target_include_directories(older_module_library PRIVATE ${PROJECT_SOURCE_DIR})
set_target_properties(older_module_library PROPERTIES PREFIX "" OUTPUT_NAME older_module SUFFIX ".qvm"
                      LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests/plugins)
# One claiming a million modules, refused by the registry's bound.
add_library(million_module_library MODULE ${qv_plugin_sources}/module_library/module_library.cpp
                                          ${PROJECT_SOURCE_DIR}/tests/win32/module_abi_version.cpp)
target_compile_definitions(million_module_library PRIVATE QVM_MILLION)
target_include_directories(million_module_library PRIVATE ${PROJECT_SOURCE_DIR})
set_target_properties(million_module_library PROPERTIES PREFIX "" OUTPUT_NAME million SUFFIX ".qvm"
                      LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests/plugins)
target_link_options(million_module_library PRIVATE -Wl,--exclude-libs,ALL)

# The shell with the shell tests' module doubles: its patch as resource, or
# read from the ".dat" named after it.
set(doubles ${PROJECT_SOURCE_DIR}/tests/shell/patch_container_double_fixture.cpp
            ${PROJECT_SOURCE_DIR}/tests/shell/host_module_double_fixture.cpp ${qv_corvalune_tests}/test_classes.cpp)
qv_add_corvalune_plugin(qv_corvalune_synth PATCH ${qv_corvalune_tests}/synth_patch.json SOURCES ${doubles})
qv_add_corvalune_plugin(qv_corvalune_dat SOURCES ${doubles})
set(other_dat ${CMAKE_CURRENT_BINARY_DIR}/qv_corvalune_other.dat)
add_custom_command(OUTPUT ${other_dat} COMMAND qvpatch ${qv_corvalune_tests}/other_patch.json ${other_dat}
                   DEPENDS qvpatch ${qv_corvalune_tests}/other_patch.json VERBATIM)
add_custom_target(qv_corvalune_other_patch DEPENDS ${other_dat})
qv_test_path(QV_CORVALUNE_SYNTH "$<TARGET_FILE:qv_corvalune_synth>")
qv_test_path(QV_CORVALUNE_DAT "$<TARGET_FILE:qv_corvalune_dat>")
qv_test_path(QV_CORVALUNE_OTHER_DAT "${other_dat}")

# The real module set: the product, its examples and the patch player, a
# pass-through patch, and the panels' and programs' test patches.
qv_add_corvalune_plugin(qv_corvalune_thru PATCH ${qv_corvalune_tests}/thru_patch.json)
qv_add_corvalune_plugin(qv_corvalune_controls PATCH ${qv_corvalune_tests}/control_patch.json)
qv_add_corvalune_plugin(qv_corvalune_kit PATCH ${qv_corvalune_tests}/kit_patch.json)
qv_add_corvalune_plugin(qv_corvalune_bridges PATCH ${qv_corvalune_tests}/bridge_patch.json
                        PATCH_FILES ${qv_corvalune_tests}/editor_skin/background.png
                        ${qv_corvalune_tests}/editor_skin/knob.png)
qv_test_path(QV_CORVALUNE_THRU "$<TARGET_FILE:qv_corvalune_thru>")
qv_test_path(QV_CORVALUNE_CONTROLS "$<TARGET_FILE:qv_corvalune_controls>")
qv_test_path(QV_CORVALUNE_KIT "$<TARGET_FILE:qv_corvalune_kit>")
qv_test_path(QV_CORVALUNE_BRIDGES "$<TARGET_FILE:qv_corvalune_bridges>")
qv_test_path(QV_CORVALUNE_PLUGIN "$<TARGET_FILE:corvalune>")
qv_test_path(QV_CORVALUNE_EFFECT "$<TARGET_FILE:corvalune_filter_effect>")
qv_test_path(QV_CORVALUNE_64 "$<TARGET_FILE:corvalune_64>")
qv_test_path(QV_PLAYER "$<TARGET_FILE:corvalune_player>")

# The level test modules: a patch made by their own patch tool, and a
# shell that plays the ".dat" beside it.
set(level_sources ${PROJECT_SOURCE_DIR}/tests/shell/level_modules_fixture.cpp ${qv_corvalune_tests}/level_classes.cpp)
qv_add_corvalune_plugin(qv_corvalune_levels PATCH ${qv_corvalune_tests}/level_patch.json PATCH_TOOL qvpatch_levels
                        SOURCES ${level_sources})
qv_add_corvalune_plugin(qv_corvalune_modules SOURCES ${level_sources})
qv_test_path(QV_CORVALUNE_LEVELS "$<TARGET_FILE:qv_corvalune_levels>")
qv_test_path(QV_CORVALUNE_MODULES "$<TARGET_FILE:qv_corvalune_modules>")

# A tone through the test effect, embedded as the DLL a Windows patch names.
set(nested_effect_template ${CMAKE_CURRENT_BINARY_DIR}/nested_effect_patch.json.in)
file(READ ${qv_corvalune_tests}/nested_effect_patch.json.in nested_effect_text)
string(REPLACE "qv_test_effect.so" "qv_test_effect.dll" nested_effect_text "${nested_effect_text}")
set(written "")
if(EXISTS ${nested_effect_template})
  file(READ ${nested_effect_template} written)
endif()
if(NOT written STREQUAL nested_effect_text) # rewritten, it would remake the plug-in each time
  file(WRITE ${nested_effect_template} "${nested_effect_text}")
endif()
set(nested_effect_patch ${CMAKE_CURRENT_BINARY_DIR}/nested_effect_patch.json)
add_custom_command(
  OUTPUT ${nested_effect_patch}
  COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:qv_test_effect> -DTEMPLATE=${nested_effect_template}
          -DOUTPUT=${nested_effect_patch} -P ${qv_corvalune_tests}/embed_library.cmake
  DEPENDS qv_test_effect ${nested_effect_template} ${qv_corvalune_tests}/embed_library.cmake
  VERBATIM)
qv_add_corvalune_plugin(qv_corvalune_nested_effect PATCH ${nested_effect_patch})

# The PNG readers' digests, compared with the Linux build's.
add_subdirectory(plugins/png_digests)

set(qv_windows_test_plugins
    qv_sine_plugin qv_test_effect test_module_library older_module_library million_module_library qv_corvalune_synth qv_corvalune_dat qv_corvalune_other_patch
    qv_corvalune_thru qv_corvalune_controls qv_corvalune_kit qv_corvalune_bridges corvalune corvalune_filter_effect
    corvalune_64 corvalune_player qv_corvalune_levels qv_corvalune_modules qv_corvalune_nested_effect png_digests)
add_dependencies(qv_tests ${qv_windows_test_plugins})
