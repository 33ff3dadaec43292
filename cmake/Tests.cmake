# Test helpers. GoogleTest is built from the distribution's sources so the
# same suites build natively and for 32-bit Windows (run there under Wine).
include(GoogleTest)

set(QT_GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${QT_GTEST_SRC} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
if(WIN32)
  # The win32-thread C++ library has no std::mutex: GoogleTest gets a start-up
  # gate of its own for its thread helper.
  target_compile_options(gtest PUBLIC -include ${PROJECT_SOURCE_DIR}/tests/support/gtest_notification.h)
endif()

# Our own main: a run in which no test matched the filter fails.
add_library(qt_gtest_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/gtest_main.cpp)
target_link_libraries(qt_gtest_main PUBLIC GTest::gtest)

# Windows tests that need a native helper program (the phone simulator on a
# pty) find it in a native build's bin folder: this setting, or at run time
# the environment variable QUINTEL_NATIVE_BIN (Wine hands no variable that
# begins with "QT_" to Windows programs).
set(QUINTEL_NATIVE_BIN ${PROJECT_SOURCE_DIR}/build/native/bin CACHE PATH
  "bin folder of a native build of this tree")

if(WIN32)
  set(QT_TEST_LABEL windows)
else()
  set(QT_TEST_LABEL native)
endif()

# qt_gtest(name SOURCES ... LIBS ... [TIMEOUT s] [RESOURCE_LOCK name]
#          [FILTER gtest-filter] [PREFIX text]):
# one GoogleTest
# program whose cases ctest runs one by one. Under cross-compiling the cases
# are listed and run through the emulator (Wine) at test time, never at build
# time. Cases of programs that share a resource lock (a registry key, the
# device tree) never run at the same time, also under ctest -j.
function(qt_gtest name)
  cmake_parse_arguments(A "" "TIMEOUT;RESOURCE_LOCK;FILTER;PREFIX" "SOURCES;LIBS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 60)
  endif()
  add_executable(${name} ${A_SOURCES})
  qt_defaults(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} qt_gtest_main GTest::gmock)
  if(A_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK "${A_RESOURCE_LOCK}")
  else()
    set(lock)
  endif()
  set(select)
  if(A_FILTER)
    list(APPEND select TEST_FILTER "${A_FILTER}")
  endif()
  if(A_PREFIX)
    list(APPEND select TEST_PREFIX "${A_PREFIX}")
  endif()
  gtest_discover_tests(${name}
    ${select}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS ${QT_TEST_LABEL} ${lock})
endfunction()
