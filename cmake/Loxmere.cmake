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

# The test programs' own sources (those in a tests/ folder) compile at -O1
# in the optimised builds: the libraries and program sources they test keep
# the build type's flags, and the tests compile a fifth quicker.
set(LX_TEST_SOURCE_OPTIONS $<$<CONFIG:Release,RelWithDebInfo>:-O1>)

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
  get_target_property(sources ${exe} SOURCES)
  foreach(src ${sources})
    get_filename_component(path ${src} ABSOLUTE)
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${path})
    if(path MATCHES "(^|/)tests/")
      set_property(SOURCE ${src} APPEND PROPERTY COMPILE_OPTIONS ${LX_TEST_SOURCE_OPTIONS})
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
