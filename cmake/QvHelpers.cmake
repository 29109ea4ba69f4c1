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
