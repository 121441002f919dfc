# sorva_library(<target> SOURCES ... DEPS ...): one library per folder.
function(sorva_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT A_SOURCES)
    # A folder whose code is still all headers: keep the target linkable.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(A_SOURCES ${stub})
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# sorva_test(<target> SOURCES ... DEPS ...): a gtest binary whose tests each run
# as their own process, so process-wide statics start fresh.
function(sorva_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  set(env "")
  if(SORVA_TSAN)
    set(env "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan.supp")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS "${A_LABELS}" ENVIRONMENT "${env}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# sorva_folder(<library> DEPS ... [TEST_DEPS ...] [TEST_LABELS ...]): the usual
# shape of a folder: every *.cpp but *_test.cpp goes into the library, every
# *_test.cpp into one test binary <library>_tests.
function(sorva_folder name)
  cmake_parse_arguments(A "" "TIMEOUT" "DEPS;PRIVATE_DEPS;TEST_DEPS;TEST_LABELS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(tests)
    list(REMOVE_ITEM srcs ${tests})
  endif()
  sorva_library(${name} SOURCES ${srcs} DEPS ${A_DEPS} PRIVATE_DEPS ${A_PRIVATE_DEPS})
  if(tests AND BUILD_TESTING)
    sorva_test(${name}_tests SOURCES ${tests} DEPS ${name} ${A_TEST_DEPS} LABELS "${A_TEST_LABELS}" TIMEOUT "${A_TIMEOUT}")
  endif()
endfunction()
