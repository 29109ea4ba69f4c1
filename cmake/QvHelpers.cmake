# qv_folder_library(NAME [DEPS ...]): a static library of every .cpp in the
# calling folder (not recursive). An empty folder gives an interface library.
function(qv_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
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
