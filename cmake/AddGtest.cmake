# SPDX-License-Identifier: GPL-3.0-or-later
# add_gtest(NAME SOURCES ... LIBS ...): a GoogleTest program, run by ctest. On Linux every
# test case is a ctest entry of its own. Under Wine (the Windows build) the program is one
# entry: Wine takes a moment to start each program, so a program per test case would cost
# more than the tests themselves; its entries share the Wine prefix that tests/win32 starts.
# Every program links the tests' shared support (ctcss_test_support, tests/support).
include(GoogleTest)

function(add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ctcss_test_support GTest::gtest
                                        GTest::gtest_main)
  if(WIN32)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS wine FIXTURES_REQUIRED wine_emulator)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()
