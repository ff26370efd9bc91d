# Every library has an include root of its own: a folder in the build tree
# (include/<target>/) that holds one entry, the library's include name (its
# folder name, "afx", "base", ...) pointing at its source folder. A target
# sees its own root and the roots of the targets it links, so an include of
# a library that is not linked (a lower layer reaching up) does not compile.
# README.md lists the layers; scripts/check-layers checks them.

# lx_include_root(<target> <include name> <source folder>)
#   Gives <target> the include root in which "<include name>/..." is
#   <source folder>/..., and records the library for scripts/check-layers.
function(lx_include_root target name dir)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${dir} ${root}/${name} SYMBOLIC)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
  set_property(GLOBAL APPEND PROPERTY LX_LAYERS "${target} ${name} ${rel}")
endfunction()

# Writes the libraries recorded by lx_include_root to <build>/layers.txt
# ("<target> <include name> <source folder>" a line), for scripts/check-layers.
function(lx_write_layers)
  get_property(layers GLOBAL PROPERTY LX_LAYERS)
  list(SORT layers)
  list(JOIN layers "\n" text)
  file(WRITE ${PROJECT_BINARY_DIR}/layers.txt.tmp "${text}\n")
  file(COPY_FILE ${PROJECT_BINARY_DIR}/layers.txt.tmp ${PROJECT_BINARY_DIR}/layers.txt ONLY_IF_DIFFERENT)
  file(REMOVE ${PROJECT_BINARY_DIR}/layers.txt.tmp)
endfunction()

# Precompiled headers (LX_PCH). Standard headers most sources include are
# parsed once for the libraries (lx_pch_lib) and once, with GoogleTest and
# GoogleMock, for the test programs (lx_pch_tests); each library and test
# program reuses the header of its kind (lx_use_pch). A header precompiled for
# position-independent code (-fPIC) serves only such compiles, and the other
# way round: libraries are -fPIC, and so are the test programs here (those
# that use Qt must be), so that one header serves every test program.
#
# g++ 12 drops the "#pragma GCC diagnostic" settings of a precompiled header.
# <bits/char_traits.h> turns off -Warray-bounds, -Wstringop-overflow and
# -Wstringop-overread for its own code, whose inlined copies then raise those
# warnings falsely in the sources (std::string's resize and append, for
# example). The libraries' header therefore holds only standard headers that
# do not include <bits/char_traits.h> (<string>, <memory>, <atomic>, <mutex>
# and the streams do), so that their warnings are those of a build without it;
# the test programs' sources, whose header must hold GoogleTest and with it
# <string>, build without those three warnings under g++ 12.
set(LX_PCH_HEADERS <algorithm> <array> <cctype> <cerrno> <cfloat> <climits> <cmath> <cstddef> <cstdint>
  <cstdio> <cstdlib> <cstring> <functional> <limits> <map> <new> <set> <unordered_map> <utility> <vector>)
set(LX_PCH_TEST_HEADERS ${LX_PCH_HEADERS} <atomic> <filesystem> <fstream> <memory> <mutex> <sstream>
  <string> <thread> <gtest/gtest.h> <gmock/gmock.h>)

# The options of the test programs' own sources (those in a tests/ folder):
# -O1 in the optimised builds (the libraries and program sources they test
# keep the build type's flags, and the tests compile a fifth quicker), and
# with the precompiled header under g++ 12 the three warnings above off.
set(LX_TEST_SOURCE_OPTIONS $<$<CONFIG:Release,RelWithDebInfo>:-O1>)
if(LX_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND LX_TEST_SOURCE_OPTIONS -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
endif()

function(lx_pch_targets)
  if(NOT LX_PCH)
    return()
  endif()
  set(dir ${PROJECT_BINARY_DIR}/pch)
  # the library of the precompiled headers alone; it checks they keep out
  # <bits/char_traits.h> (see above)
  file(CONFIGURE OUTPUT ${dir}/lib.cpp CONTENT [=[
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13 && defined(_CHAR_TRAITS_H)
#error "LX_PCH_HEADERS include <bits/char_traits.h>: g++ 12 would warn falsely in its inlined code"
#endif
]=])
  file(CONFIGURE OUTPUT ${dir}/tests.cpp CONTENT "int main() { return 0; }\n")
  add_library(lx_pch_lib STATIC EXCLUDE_FROM_ALL ${dir}/lib.cpp)
  target_precompile_headers(lx_pch_lib PRIVATE ${LX_PCH_HEADERS})
  if(LX_BUILD_TESTS)
    add_executable(lx_pch_tests EXCLUDE_FROM_ALL ${dir}/tests.cpp)
    target_compile_options(lx_pch_tests PRIVATE -fPIC ${LX_TEST_SOURCE_OPTIONS})
    target_link_libraries(lx_pch_tests PRIVATE GTest::gmock Threads::Threads)
    target_precompile_headers(lx_pch_tests PRIVATE ${LX_PCH_TEST_HEADERS})
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # ccache caches the compiles that use a header clang precompiled only
    # when the header does not record the times of its sources
    foreach(pch lx_pch_lib lx_pch_tests)
      if(TARGET ${pch})
        target_compile_options(${pch} PRIVATE -Xclang -fno-pch-timestamp)
      endif()
    endforeach()
  endif()
endfunction()

# lx_use_pch(<target>): <target> reuses the precompiled headers of its kind.
function(lx_use_pch target)
  if(NOT LX_PCH)
    return()
  endif()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "EXECUTABLE")
    target_compile_options(${target} PRIVATE -fPIC)
    target_precompile_headers(${target} REUSE_FROM lx_pch_tests)
  elseif(kind STREQUAL "STATIC_LIBRARY" OR kind STREQUAL "SHARED_LIBRARY")
    target_precompile_headers(${target} REUSE_FROM lx_pch_lib)
  endif()
endfunction()

# lx_library(<target> [SHARED] [QT] [DEPS libs...] [PRIVATE_DEPS libs...]
#            [TEST_DEPS libs...] [QT_TESTS] [INCLUDE_AS name])
#
# One library per folder: every *.cpp of the calling folder (not of its
# sub-folders) is a source of <target>. When the folder has tests/*.cpp they
# become the test executable <target>_tests, registered with CTest.
#   DEPS          libraries whose headers the library's own headers include
#                 (their users see them too)
#   PRIVATE_DEPS  libraries whose headers only the library's sources include
#   INCLUDE_AS    the include name (default: the folder's name)
#   QT            the library itself uses Qt (only allowed under platform/)
#   QT_TESTS      the tests need a QApplication: they link the off-screen test main
#   TEST_DEPS     further libraries of the tests
function(lx_library target)
  cmake_parse_arguments(LX "SHARED;QT;QT_TESTS" "INCLUDE_AS" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(LX_SHARED)
    add_library(${target} SHARED ${sources})
  elseif(sources)
    add_library(${target} STATIC ${sources})
  else()
    add_library(${target} INTERFACE)
  endif()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
    set(private_scope INTERFACE)
  else()
    set(scope PUBLIC)
    set(private_scope PRIVATE)
  endif()
  if(NOT LX_INCLUDE_AS)
    get_filename_component(LX_INCLUDE_AS ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  endif()
  lx_include_root(${target} ${LX_INCLUDE_AS} ${CMAKE_CURRENT_SOURCE_DIR})
  lx_use_pch(${target})
  target_link_libraries(${target} ${scope} ${LX_DEPS} Threads::Threads)
  if(LX_PRIVATE_DEPS)
    target_link_libraries(${target} ${private_scope} ${LX_PRIVATE_DEPS})
  endif()
  if(LX_QT)
    target_link_libraries(${target} PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)
  endif()
  if(LX_BUILD_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(tests)
      add_executable(${target}_tests ${tests})
      lx_test_program(${target}_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests)
      target_link_libraries(${target}_tests PRIVATE ${target} ${LX_PRIVATE_DEPS} ${LX_TEST_DEPS})
      if(LX_QT_TESTS)
        target_link_libraries(${target}_tests PRIVATE lx_qt_testmain)
      else()
        target_link_libraries(${target}_tests PRIVATE GTest::gtest_main)
      endif()
      gtest_discover_tests(${target}_tests DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
  endif()
endfunction()

# lx_test_program(<executable> <test folder>): what every test program has:
# GoogleTest, the test-support library (tests/support) and the folders of the
# sources and of the tests.
function(lx_test_program exe dir)
  lx_use_pch(${exe})
  # the tests' own sources compile at -O1; the program sources some test
  # programs hold keep the build type's flags and no precompiled header
  get_target_property(sources ${exe} SOURCES)
  foreach(src ${sources})
    get_filename_component(path ${src} ABSOLUTE)
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${path})
    if(path MATCHES "(^|/)tests/")
      set_property(SOURCE ${src} APPEND PROPERTY COMPILE_OPTIONS ${LX_TEST_SOURCE_OPTIONS})
    else()
      set_property(SOURCE ${src} PROPERTY SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  target_link_libraries(${exe} PRIVATE lx_testsupport GTest::gmock)
  target_compile_definitions(${exe} PRIVATE
    LX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" LX_TEST_DIR="${dir}")
endfunction()

# lx_bench(<name> DEPS libs...): a Google Benchmark program bench/<name>.cpp
function(lx_bench name)
  cmake_parse_arguments(LX "" "" "DEPS" ${ARGN})
  add_executable(bench_${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_link_libraries(bench_${name} PRIVATE ${LX_DEPS} benchmark::benchmark)
endfunction()
