# Unity builds (QV_UNITY_BUILD): a library's sources are compiled in four
# units of several sources each, so that the headers they share are read
# and their inline functions compiled once per unit. A source's unit follows
# from a hash of its path alone, so a new source joins one unit and leaves
# the others as they were: a clash of two sources' file-local names (an
# anonymous namespace or static) can only come with the source that brings
# it, whose author gives the name a longer one or, where the name must stay,
# sets the source's SKIP_UNITY_BUILD_INCLUSION property to compile it alone
# (see docs/architecture.md). Another number of units would group every
# source anew, and meet the clashes that these groups keep apart. Units
# include the sources by their path from the top of the checkout, so that
# the compiler cache serves every clone.
set(qv_unity_units 4)

# qv_unity_build(TARGET [UNITS N] [ENABLED BOOL]): compiles TARGET's checked-in
# .cpp sources in units (call it from the folder that defines TARGET, after
# its last source). N defaults to the libraries' four units; ENABLED to
# QV_UNITY_BUILD.
function(qv_unity_build target)
  cmake_parse_arguments(ARG "" "UNITS;ENABLED" "" ${ARGN})
  if(NOT DEFINED ARG_UNITS)
    set(ARG_UNITS ${qv_unity_units})
  endif()
  if(NOT DEFINED ARG_ENABLED)
    set(ARG_ENABLED ${QV_UNITY_BUILD})
  endif()
  if(NOT ARG_ENABLED)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(kept "")
  set(units "")
  foreach(src ${sources})
    get_filename_component(path ${src} ABSOLUTE)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${path})
    string(FIND ${path} ${PROJECT_BINARY_DIR}/ in_build)
    get_source_file_property(alone ${path} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT path MATCHES "\\.cpp$" OR rel MATCHES "^\\.\\./" OR in_build EQUAL 0 OR alone)
      list(APPEND kept ${src})
      continue()
    endif()
    string(MD5 hash ${rel})
    string(SUBSTRING ${hash} 0 6 hash)
    math(EXPR unit "0x${hash} % ${ARG_UNITS}")
    string(APPEND unit_${unit} "#include \"${rel}\"\n")
    list(APPEND units ${unit})
  endforeach()
  list(REMOVE_DUPLICATES units)
  list(SORT units)
  foreach(unit ${units})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${unit}.cpp)
    file(CONFIGURE OUTPUT ${out} CONTENT "// Made by qv_unity_build (cmake/QvHelpers.cmake).\n${unit_${unit}}")
    list(APPEND kept ${out})
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})
endfunction()

# qv_folder_library(NAME [DEPS ...]): a static library of every .cpp in the
# calling folder (not recursive). An empty folder gives an interface library.
function(qv_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    # Last, when the folder has added what else it builds into the library.
    # (A deferred call reads its arguments when it runs: EVAL fixes the name now.)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL qv_unity_build [[${name}]])")
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# qv_embed_resource(TARGET TYPE ID FILE): links FILE into TARGET as the module
# resource (TYPE, ID), found at run time through the framework's resource table.
function(qv_embed_resource target type id file)
  string(MAKE_C_IDENTIFIER "${target}_${type}_${id}" sym)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${sym}_res.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DSYM=${sym} -DTYPE=${type} -DID=${id}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_resource.cmake
    DEPENDS ${file} ${PROJECT_SOURCE_DIR}/cmake/embed_resource.cmake
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()

# qv_add_plugin(TARGET SOURCES...): a VST 2 plug-in library as Linux hosts
# load it: TARGET.so without a "lib" prefix, hidden visibility, every symbol
# resolved at link time, and only the entry points VSTPluginMain and main
# exported (one of the sources uses QV_VST2_ENTRY). Links qv_framework; link
# further libraries with target_link_libraries(TARGET PRIVATE ...).
function(qv_add_plugin target)
  add_library(${target} MODULE ${ARGN})
  if(WIN32)
    qv_windows_plugin(${target})
    return()
  endif()
  set(map ${PROJECT_SOURCE_DIR}/cmake/vst2_exports.map)
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".so" C_VISIBILITY_PRESET hidden
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON LINK_DEPENDS ${map})
  target_link_options(${target} PRIVATE -Wl,--version-script=${map})
  # clang leaves the sanitizer runtimes out of shared libraries (the host
  # program brings them), so there the check for unresolved symbols must go.
  if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (QV_SANITIZE OR QV_TSAN OR QV_FUZZ)))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  target_link_libraries(${target} PRIVATE qv_framework)
endfunction()

# qv_add_corvalune_plugin(TARGET [PATCH description.json] [PATCH_TOOL tool]
#                         [SOURCES ...] [LIBRARIES ...] [PATCH_FILES ...]): the plug-in library
# itself, with the entry point of shell/plugin. With PATCH, the patch tool
# (qvpatch, or PATCH_TOOL: one that knows the library's own module types)
# turns the description into the patch and the library carries it as
# resource ("QV1", 165); without, the library reads the ".dat" named after
# it. SOURCES and LIBRARIES add further code (test classes, say);
# PATCH_FILES are files the description names (skin images).
function(qv_add_corvalune_plugin target)
  cmake_parse_arguments(ARG "" "PATCH;PATCH_TOOL" "SOURCES;LIBRARIES;PATCH_FILES" ${ARGN})
  if(NOT ARG_PATCH_TOOL)
    set(ARG_PATCH_TOOL qvpatch)
  endif()
  qv_add_plugin(${target} ${PROJECT_SOURCE_DIR}/shell/plugin/vst_entry.cpp ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE qv_shell ${ARG_LIBRARIES})
  if(ARG_PATCH)
    get_filename_component(json ${ARG_PATCH} ABSOLUTE)
    set(dat ${CMAKE_CURRENT_BINARY_DIR}/${target}_patch.dat)
    add_custom_command(
      OUTPUT ${dat}
      COMMAND ${ARG_PATCH_TOOL} ${json} ${dat}
      DEPENDS ${ARG_PATCH_TOOL} ${json} ${ARG_PATCH_FILES}
      VERBATIM)
    qv_embed_resource(${target} QV1 165 ${dat})
  endif()
endfunction()
