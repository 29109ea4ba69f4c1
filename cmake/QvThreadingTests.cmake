# The threading tests are those whose suite or name holds "Threads" (the
# ThreadSanitizer pass runs `ctest -R Threads`). With QV_THREAD_TESTS_ONLY
# the test program is built of them alone: of every test source whose text
# holds "Threads" (a superset: a comment naming it brings its file along,
# never a test left out) and of every fixture source. All fixtures join, not
# just those the picked tests include: some act at start-up only (the module
# binders are installed by one no test includes), and left out they would
# leave the program silently without what they set up. The sources are read
# when CMake configures, and an edit of any of them configures again.

# qv_threading_sources(OUT SOURCES): the sources of SOURCES the threading
# tests need.
function(qv_threading_sources out sources)
  set(picked "")
  foreach(src ${sources})
    if(src MATCHES "_fixture\\.cpp$")
      list(APPEND picked ${src})
    elseif(src MATCHES "_test\\.cpp$")
      file(STRINGS ${src} hit REGEX "Threads" LIMIT_COUNT 1)
      if(hit)
        list(APPEND picked ${src})
      endif()
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources})
  list(LENGTH picked n)
  message(STATUS "The test program holds the threading tests only: ${n} sources")
  set(${out} ${picked} PARENT_SCOPE)
endfunction()
