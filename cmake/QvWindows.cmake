# The Windows builds (cmake/mingw-x86_64.cmake, cmake/mingw-i686.cmake):
# what differs from the Linux build. See "Windows builds" in
# docs/architecture.md.
#   - A folder's *_posix.cpp sources stay out and the sources of its win32/
#     folder join (qv_windows_sources), each compiled alone: they include
#     <windows.h>, whose macros must not reach the other sources of a unit.
#   - The tools the build runs (the patch tool, the table writers) run on
#     the building machine: a Linux build of the same checkout exports them
#     (its qv_host_tools.cmake), which QV_HOST_TOOLS names.
#   - Plug-ins are DLLs whose .def file exports VSTPluginMain and main
#     (x86_64) or main alone (i686), linked with the compiler's run-time
#     libraries inside.
#   - No editor yet, so neither fonts nor pictures of the X display; PNG
#     goes through the system's imaging component (WIC).

set(QV_HOST_TOOLS "" CACHE FILEPATH "qv_host_tools.cmake of a Linux build of this checkout")
if(NOT QV_HOST_TOOLS OR NOT EXISTS "${QV_HOST_TOOLS}")
  message(FATAL_ERROR "A Windows build runs the patch tool and the table writers of a Linux build: "
                      "-DQV_HOST_TOOLS=LINUX-BUILD/qv_host_tools.cmake (scripts/windows-build.sh makes one)")
endif()
include(${QV_HOST_TOOLS})

# Neither benchmarks nor fuzzing nor the sanitizers exist here.
set(QV_BUILD_BENCH OFF)
set(QV_FUZZ OFF)

# M_PI and its kin, which the C library declares only when asked.
add_compile_definitions(_USE_MATH_DEFINES)

# qv_windows_sources(TARGET): in the calling folder, TARGET's *_posix.cpp
# sources go and its win32/*.cpp sources come, each compiled alone.
function(qv_windows_sources target)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources EXCLUDE REGEX "_posix\\.cpp$")
  file(GLOB win32_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win32/*.cpp)
  set_source_files_properties(${win32_sources} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  set_property(TARGET ${target} PROPERTY SOURCES ${sources} ${win32_sources})
endfunction()

# qv_windows_drop_sources(TARGET NAME...): the named sources of the calling
# folder stay out of TARGET (their Windows forms are in win32/).
function(qv_windows_drop_sources target)
  get_target_property(sources ${target} SOURCES)
  foreach(name ${ARGN})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${sources})
endfunction()

# qv_windows_plugin(TARGET): the plug-in library of qv_add_plugin as
# Windows hosts load it.
function(qv_windows_plugin target)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(def ${PROJECT_SOURCE_DIR}/cmake/vst2_exports_i686.def)
  else()
    set(def ${PROJECT_SOURCE_DIR}/cmake/vst2_exports_x86_64.def)
  endif()
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".dll" LINK_DEPENDS ${def})
  target_sources(${target} PRIVATE ${def})
  target_link_libraries(${target} PRIVATE qv_framework)
endfunction()
