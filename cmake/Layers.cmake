# Unity builds: a library or test program compiles its sources in batches, each batch one
# translation unit that includes its sources one after another. Every translation unit pays once
# for what the precompiled header leaves to do (the templates its inline code uses are
# instantiated at the end of each unit), which costs more than most of our sources themselves; a
# batch pays it once for all its sources. Names local to a source file (anonymous namespace,
# static) must therefore differ between the sources of one library or test program. A touched
# source rebuilds its batch. Configure with -DFONDO_UNITY_BUILD=OFF to compile source by source.
option(FONDO_UNITY_BUILD "Compile each library and test program in batches of sources" ON)
set(FONDO_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per batch of a unity build")

function(fondo_use_unity target)
  if(FONDO_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${FONDO_UNITY_BATCH_SIZE})
  endif()
endfunction()

# fondo_layer(NAME DIR DEPS...): one static library per layer folder, made of every .cpp below
# src/DIR. A folder that has no source yet is an interface library, so the chain stays whole.
# A layer that uses Qt, or stands on one that does, is of the "qt" kind, the others of the "base"
# kind; the kind chooses the precompiled header of the layer and of its tests (Precompiled.cmake).
function(fondo_layer name dir)
  set(kind base)
  foreach(dependency ${ARGN})
    if(dependency MATCHES "^Qt6::")
      set(kind qt)
    elseif(dependency MATCHES "^fondo_")
      get_target_property(dependency_kind ${dependency} FONDO_PCH_KIND)
      if(dependency_kind STREQUAL "qt")
        set(kind qt)
      endif()
    endif()
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp")
  if(sources)
    add_library(fondo_${name} STATIC ${sources})
    target_include_directories(fondo_${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(fondo_${name} PUBLIC ${ARGN})
    fondo_use_pch(fondo_${name} ${kind})
    fondo_use_unity(fondo_${name})
  else()
    add_library(fondo_${name} INTERFACE)
    target_include_directories(fondo_${name} INTERFACE "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(fondo_${name} INTERFACE ${ARGN})
  endif()
  set_target_properties(fondo_${name} PROPERTIES FONDO_PCH_KIND ${kind})
  if(sources AND kind STREQUAL "base")
    set_target_properties(fondo_${name} PROPERTIES AUTOMOC OFF)
  endif()
endfunction()

# fondo_layer_tests(NAME DIR): one test program per layer folder, made of every *_test.cpp
# below tests/DIR, with each GoogleTest suite registered in CTest, and the whole program once more
# as one CTest case (test_NAME.whole) that runs every case in one process in a shuffled order, so
# that a case that leans on what another left behind (the settings object, the current folder)
# fails. A failing shuffled run prints its seed; --gtest_random_seed=N repeats the order.
function(fondo_layer_tests name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${dir}/*_test.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE fondo_${name} fondo_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  # The tests of a Qt layer drive widgets and models with Qt Test.
  get_target_property(kind fondo_${name} FONDO_PCH_KIND)
  if(kind STREQUAL "qt")
    target_link_libraries(test_${name} PRIVATE Qt6::Test)
  else()
    set_target_properties(test_${name} PROPERTIES AUTOMOC OFF)
  endif()
  fondo_use_pch(test_${name} ${kind}_test)
  fondo_use_unity(test_${name})
  # One CTest entry per suite (test_NAME.Suite), its cases run in one process: the start of a
  # sanitized program and its exit cost more than most cases. The suites listed in
  # FONDO_SUITES_PER_CASE (tests/CMakeLists.txt) run each case in a process of its own. The leak
  # scan at exit, and clang's watch for stack frames used after their function returned (a tenth
  # of a run's time), are left to the whole run below, which runs every case again. Every entry,
  # and the programs the tests start, write password records with the fewest rounds a reader
  # accepts (FONDOFIJO_TEST_PASSWORD_ROUNDS, which only a sanitized build heeds).
  set(suite_include "${CMAKE_CURRENT_BINARY_DIR}/test_${name}_suites.cmake")
  file(GENERATE OUTPUT "${suite_include}" CONTENT
"set(FONDO_SUITE_PROGRAM \"$<TARGET_FILE:test_${name}>\")
set(FONDO_SUITE_PREFIX \"test_${name}\")
set(FONDO_SUITE_PER_CASE \"${FONDO_SUITES_PER_CASE}\")
set(FONDO_SUITE_ENV \"QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0:detect_stack_use_after_return=0;FONDOFIJO_TEST_PASSWORD_ROUNDS=1000\")
include(\"${CMAKE_SOURCE_DIR}/cmake/SuiteTests.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${suite_include}")
  add_test(NAME test_${name}.whole COMMAND /bin/sh "${CMAKE_SOURCE_DIR}/scripts/run-whole.sh" $<TARGET_FILE:test_${name}>)
  # The longest case of the program: started first, so that it overlaps the single cases.
  set_tests_properties(test_${name}.whole PROPERTIES
    TIMEOUT 1800
    COST 100000
    LABELS whole
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;FONDOFIJO_TEST_PASSWORD_ROUNDS=1000")
  # Where tests find the source tree (shipped files under share/) and the build.
  target_compile_definitions(test_${name} PRIVATE
    FONDO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" FONDO_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()
