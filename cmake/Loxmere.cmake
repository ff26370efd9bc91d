# lx_library(<target> [SHARED] [QT] [DEPS libs...] [TEST_DEPS libs...] [QT_TESTS])
#
# One library per folder: every *.cpp of the calling folder (not of its
# sub-folders) is a source of <target>. When the folder has tests/*.cpp they
# become the test executable <target>_tests, registered with CTest.
#   QT        the library itself uses Qt (only allowed under platform/)
#   QT_TESTS  the tests need a QApplication: they link the off-screen test main
function(lx_library target)
  cmake_parse_arguments(LX "SHARED;QT;QT_TESTS" "" "DEPS;TEST_DEPS" ${ARGN})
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
  else()
    set(scope PUBLIC)
  endif()
  target_include_directories(${target} ${scope}
    ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/platform ${PROJECT_SOURCE_DIR}/loxmere)
  target_link_libraries(${target} ${scope} ${LX_DEPS} Threads::Threads)
  if(LX_QT)
    target_link_libraries(${target} PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)
  endif()
  if(LX_BUILD_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(tests)
      add_executable(${target}_tests ${tests})
      target_link_libraries(${target}_tests PRIVATE ${target} ${LX_TEST_DEPS} GTest::gmock)
      if(LX_QT_TESTS)
        target_link_libraries(${target}_tests PRIVATE lx_qt_testmain)
      else()
        target_link_libraries(${target}_tests PRIVATE GTest::gtest_main)
      endif()
      target_compile_definitions(${target}_tests PRIVATE
        LX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" LX_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests")
      gtest_discover_tests(${target}_tests DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
  endif()
endfunction()

# lx_bench(<name> DEPS libs...): a Google Benchmark program bench/<name>.cpp
function(lx_bench name)
  cmake_parse_arguments(LX "" "" "DEPS" ${ARGN})
  add_executable(bench_${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_link_libraries(bench_${name} PRIVATE ${LX_DEPS} benchmark::benchmark)
endfunction()
