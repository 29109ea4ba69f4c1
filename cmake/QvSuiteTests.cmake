# Writes one ctest test per GoogleTest suite of a test program (run as a
# script after the program is linked; tests/CMakeLists.txt, QV_TESTS_BY_SUITE).
# Each test runs its suite's tests in one process. A suite holding a test
# that LONG_FILTER names is long (LONG_TIMEOUT, and started first); one that
# FOREIGN_FILTER names gets FOREIGN_ENV.
#
# -DPROGRAM=... -DOUT=file.cmake -DTIMEOUT=s -DLONG_TIMEOUT=s
# -DLONG_FILTER=gtest-filter -DFOREIGN_FILTER=gtest-filter -DFOREIGN_ENV=...

# A GoogleTest filter (A.*:B.c) as one regular expression of full names.
function(qv_filter_regex filter out)
  string(REPLACE "." "\\." filter "${filter}")
  string(REPLACE "*" ".*" filter "${filter}")
  string(REPLACE "?" "." filter "${filter}")
  string(REPLACE ":" "$|^" filter "${filter}")
  set(${out} "^${filter}$" PARENT_SCOPE)
endfunction()

execute_process(COMMAND "${PROGRAM}" --gtest_list_tests OUTPUT_VARIABLE listing RESULT_VARIABLE status
                TIMEOUT 300)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${PROGRAM} failed (${status}):\n${listing}")
endif()
qv_filter_regex("${LONG_FILTER}" long_regex)
qv_filter_regex("${FOREIGN_FILTER}" foreign_regex)

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
  elseif(suite AND line MATCHES "^  ([^ ]+)")
    set(name "${suite}.${CMAKE_MATCH_1}")
    if(name MATCHES "${long_regex}")
      set(long_${suite} ON)
    endif()
    if(name MATCHES "${foreign_regex}")
      set(foreign_${suite} ON)
    endif()
  endif()
endforeach()

set(text "# Made by cmake/QvSuiteTests.cmake from the tests of ${PROGRAM}.\n")
foreach(suite IN LISTS suites)
  set(properties "TIMEOUT ${TIMEOUT}")
  if(long_${suite})
    set(properties "TIMEOUT ${LONG_TIMEOUT} COST 100")
  endif()
  if(foreign_${suite})
    string(APPEND properties " ENVIRONMENT_MODIFICATION [==[${FOREIGN_ENV}]==]")
  endif()
  string(APPEND text "add_test([==[${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
         "set_tests_properties([==[${suite}]==] PROPERTIES ${properties})\n")
endforeach()
file(WRITE "${OUT}" "${text}")
