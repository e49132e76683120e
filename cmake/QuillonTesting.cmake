# GoogleTest for both flavours, and quillon_add_test, which builds one GoogleTest program and
# registers each of its tests with CTest (under Wine in the Windows flavour).
include_guard(GLOBAL)

set(QUILLON_TEST_TIMEOUT 300 CACHE STRING "Seconds after which CTest kills a hung test")
# Discovery starts the program once; under Wine the first start in a new prefix can take long.
set(QUILLON_TEST_DISCOVERY_TIMEOUT 120 CACHE STRING "Seconds allowed for listing a test program's tests")

# Environment for tests registered with plain add_test that start Wine themselves (end-to-end
# scripts). Programs started through the emulator get it from the wrapper.
set(QUILLON_TEST_ENV "")
# How a test script starts a program of this build: empty natively, the Wine wrapper otherwise.
set(QUILLON_TEST_EMULATOR "")

if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(QUILLON_WINE_RUN "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
  set(QUILLON_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
  # Every target made from here on inherits this through its CROSSCOMPILING_EMULATOR property.
  # 64-bit programs (cmake/toolchain-mingw64.cmake) run in a 64-bit prefix.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(QUILLON_WINEARCH win64)
  else()
    set(QUILLON_WINEARCH win32)
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR "${QUILLON_WINE_RUN};--arch;${QUILLON_WINEARCH};--prefix;${QUILLON_WINEPREFIX}")
  set(QUILLON_TEST_EMULATOR ${CMAKE_CROSSCOMPILING_EMULATOR})
  set(QUILLON_TEST_ENV "WINEDEBUG=-all;WINEARCH=${QUILLON_WINEARCH};WINEPREFIX=${QUILLON_WINEPREFIX}")
endif()

if(QUILLON_BUILD_TESTS)
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    # No GoogleTest package exists for MinGW: build it from the distribution's sources.
    set(QUILLON_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
    if(NOT EXISTS ${QUILLON_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
      message(FATAL_ERROR "GoogleTest sources not found in ${QUILLON_GOOGLETEST_SOURCE_DIR} (package googletest)")
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    # Only MSVC looks at this; it keeps the runtime the same as ours if someone builds with it.
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    add_subdirectory(${QUILLON_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    foreach(lib gtest gtest_main gmock gmock_main)
      if(TARGET ${lib} AND NOT TARGET GTest::${lib})
        add_library(GTest::${lib} ALIAS ${lib})
      endif()
    endforeach()
  else()
    find_package(GTest REQUIRED)
  endif()
  include(GoogleTest)
endif()

# quillon_add_test(NAME <target> SOURCES <files...> [LIBS <libs...>])
function(quillon_add_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME" "SOURCES;LIBS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quillon_add_test: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_NAME OR NOT arg_SOURCES)
    message(FATAL_ERROR "quillon_add_test needs NAME and SOURCES")
  endif()
  if(NOT QUILLON_BUILD_TESTS)
    return()
  endif()
  # A program that arms the fault seam exists only in builds that have it.
  if(NOT QUILLON_TEST_HOOKS)
    foreach(source ${arg_SOURCES})
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      if(EXISTS ${path})
        file(STRINGS ${path} seam_uses REGEX "fault::")
        if(seam_uses)
          message(STATUS "${arg_NAME} left out: it steers the fault seam (configure with -DQUILLON_TEST_HOOKS=ON)")
          return()
        endif()
      endif()
    endforeach()
  endif()

  add_executable(${arg_NAME} ${arg_SOURCES})
  target_link_libraries(${arg_NAME} PRIVATE ${arg_LIBS} GTest::gtest_main)
  target_compile_options(${arg_NAME} PRIVATE ${QUILLON_WARNINGS})

  # No ENVIRONMENT here: a list value does not survive the discovery script's re-quoting, and
  # under Wine the emulator sets the same variables for the run and for the discovery.
  set(test_properties TIMEOUT ${QUILLON_TEST_TIMEOUT} LABELS ${arg_NAME})
  # PRE_TEST: the list is taken when CTest runs, so the cross build needs no Wine to build.
  # NO_PRETTY_VALUES: a printed parameter is raw object bytes, a test name that says nothing.
  gtest_discover_tests(${arg_NAME}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT ${QUILLON_TEST_DISCOVERY_TIMEOUT}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${test_properties})
endfunction()
