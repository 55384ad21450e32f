# The suite on Windows, built with the cross compilers and run under wine
# (the toolchain's CMAKE_CROSSCOMPILING_EMULATOR). Every test is here but
# those that stand on POSIX alone: each in a posix/ folder, and the folders
# POSIX by nature (the built program's runs, the preloaded shim, the Debian
# package, the man page and shell scripts); Windows's own tests are in windows/.
include(GoogleTest)

file(GLOB_RECURSE KELVOR_PORTABLE_TESTS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS */*_test.cpp)
list(FILTER KELVOR_PORTABLE_TESTS EXCLUDE REGEX "(^|/)posix/|^(program|shim|package|docs)/")
file(GLOB KELVOR_WINDOWS_SUPPORT CONFIGURE_DEPENDS support/windows/*.cpp)
list(FILTER KELVOR_WINDOWS_SUPPORT EXCLUDE REGEX "ctrl_c_ignored|kelvor_that_hangs")
add_executable(kelvor_tests ${KELVOR_PORTABLE_TESTS} ${KELVOR_WINDOWS_SUPPORT}
  support/game_fixture.cpp support/game_set.cpp support/simulated_pc.cpp support/file_runs.cpp support/timeclock_cases.cpp support/fault_files.cpp)
target_include_directories(kelvor_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
# Every test file includes GoogleTest: parsed once, the suite builds in about two
# thirds of the time, which the cross targets and a 2-core CI feel most.
target_precompile_headers(kelvor_tests PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector>)
target_compile_options(kelvor_tests PRIVATE -Wno-missing-field-initializers)
target_link_libraries(kelvor_tests PRIVATE kelvor_night GTest::gtest GTest::gmock GTest::gtest_main)


# Built on Linux, run under wine: wine's drive Z: is the Linux root.
if(CMAKE_HOST_UNIX)
  set(KELVOR_HOST_ROOT "Z:")
  # The break, sent from Linux as the SIGINT that wine turns into Ctrl-C.
  add_executable(ctrl_c_ignored support/windows/ctrl_c_ignored.cpp)
  target_link_options(ctrl_c_ignored PRIVATE -municode)
  add_test(NAME WindowsBreak.AtMomentsOfARunOver255Games
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/windows/break_test.sh $<TARGET_FILE:kelvor>
      $<TARGET_FILE:make_demo_games> $<TARGET_FILE:ctrl_c_ignored> ${CMAKE_CURRENT_BINARY_DIR}/break_test)
  set_tests_properties(WindowsBreak.AtMomentsOfARunOver255Games PROPERTIES
    ENVIRONMENT "WINEDEBUG=-all;WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix;WINE=${KELVOR_WINE}" TIMEOUT 300)
  # The console that wine gives a program started from a terminal, in tmux.
  add_test(NAME WindowsConsole.InATerminal
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/windows/console_test.sh $<TARGET_FILE:kelvor>
      $<TARGET_FILE:make_demo_games> ${CMAKE_CURRENT_BINARY_DIR}/console_test)
  set_tests_properties(WindowsConsole.InATerminal PROPERTIES
    ENVIRONMENT "WINEDEBUG=-all;WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix;WINE=${KELVOR_WINE}" TIMEOUT 300)
endif()
# A kelvor.exe that never finishes, for the night's time limit.
add_executable(kelvor_that_hangs support/windows/kelvor_that_hangs.cpp)
target_compile_definitions(kelvor_tests PRIVATE
  KELVOR_BINARY="${KELVOR_HOST_ROOT}$<TARGET_FILE:kelvor>"
  KELVOR_NIGHTLY_BINARY="${KELVOR_HOST_ROOT}$<TARGET_FILE:kelvor-nightly>"
  KELVOR_HANGING_BINARY="${KELVOR_HOST_ROOT}$<TARGET_FILE:kelvor_that_hangs>"
  KELVOR_FROZEN_BINARY="${KELVOR_HOST_ROOT}$<TARGET_FILE:frozen_kelvor>"
  KELVOR_SOURCE_DIR="${KELVOR_HOST_ROOT}${PROJECT_SOURCE_DIR}")
add_dependencies(kelvor_tests kelvor kelvor-nightly kelvor_that_hangs frozen_kelvor)

# Every start of a program under wine costs tens of milliseconds: the tests
# are found once, by listing them, and each runs in a process of its own.
gtest_discover_tests(kelvor_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
