# The threading tests are those whose suite or name holds "Threads" (the
# ThreadSanitizer pass runs `ctest -R Threads`). With QV_THREAD_TESTS_ONLY
# the test program is built of them alone: of every test source whose text
# holds "Threads" (a superset: a comment naming it brings its file along,
# never a test left out) and the fixture sources those include, directly or
# through other fixtures' headers. The sources are read when CMake
# configures, and an edit of any of them configures again.

# qv_threading_sources(OUT SOURCES): the sources of SOURCES the threading
# tests need.
function(qv_threading_sources out sources)
  set(work "")
  foreach(src ${sources})
    if(src MATCHES "_test\\.cpp$")
      file(STRINGS ${src} hit REGEX "Threads" LIMIT_COUNT 1)
      if(hit)
        list(APPEND work ${src})
      endif()
    endif()
  endforeach()
  set(seen "")
  set(picked "")
  while(work)
    list(POP_FRONT work file)
    if(file IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${file})
    if(file MATCHES "\\.cpp$")
      list(APPEND picked ${file})
    endif()
    # A fixture's header and its source, found beside the includer or from
    # the top of the checkout, as the compiler finds them.
    get_filename_component(dir ${file} DIRECTORY)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*_fixture\\.h\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*" "\\1" header "${line}")
      foreach(base ${dir} ${PROJECT_SOURCE_DIR})
        get_filename_component(path ${header} ABSOLUTE BASE_DIR ${base})
        if(EXISTS ${path})
          string(REGEX REPLACE "\\.h$" ".cpp" source ${path})
          list(APPEND work ${path})
          if(EXISTS ${source})
            list(APPEND work ${source})
          endif()
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources} ${seen})
  list(LENGTH picked n)
  message(STATUS "The test program holds the threading tests only: ${n} sources")
  set(${out} ${picked} PARENT_SCOPE)
endfunction()
