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

# sorva_test(<target> SOURCES ... DEPS ... [LABELS ...]): a gtest binary whose
# tests each run as their own process, so process-wide statics start fresh.
# Every test carries the name of its top folder as a label ("platform",
# "hotupdate", ...) beside the LABELS given, so a stage can pick folders with
# `ctest -L`. Sanitizer builds hand their suppression files to every test.
function(sorva_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  # Sanitized code runs several times slower, and CI runs it on a loaded
  # machine: the same bound would fail tests that are merely slow there. The
  # property wins over ctest's --timeout, so the scaling has to be here.
  if(SORVA_SANITIZE OR SORVA_TSAN)
    math(EXPR A_TIMEOUT "${A_TIMEOUT} * 5")
  endif()
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" top "${rel}")
  set(labels ${top} ${A_LABELS})
  # Appended to what the caller's environment already says, so a stage's own
  # options (halt_on_error, detect_leaks, ...) still apply.
  set(envmods "")
  if(SORVA_TSAN)
    list(APPEND envmods "TSAN_OPTIONS=string_append::suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan.supp")
  endif()
  if(SORVA_SANITIZE)
    list(APPEND envmods "LSAN_OPTIONS=string_append::suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp")
  endif()
  # The discovered tests file is written after each link; relinking when
  # this file changes keeps it in step with the properties set here.
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_FILE})
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES TIMEOUT ${A_TIMEOUT}
    DISCOVERY_TIMEOUT 60)
  # gtest_discover_tests flattens list values of PROPERTIES into name/value
  # pairs, so lists are set on the discovered tests afterwards, by a file
  # that ctest reads after the one that adds them.
  set(props ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  set(body "set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS [==[${labels}]==]")
  if(envmods)
    string(APPEND body " ENVIRONMENT_MODIFICATION [==[${envmods}]==]")
  endif()
  file(WRITE ${props} "if(${name}_TESTS)\n  ${body})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props})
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

# sorva_code_module(<target> SOURCES ... [HEADER_DEPS ...]): a code module for
# the hot-update runtime (platform/hotruntime/HotRegistrar.h). It is a shared
# object that links none of our libraries: its references to engine symbols
# stay undefined and are bound, at load, to those of the host executable
# (see sorva_module_host). HEADER_DEPS are header-only targets it compiles
# against (nlohmann_json comes by default).
function(sorva_code_module name)
  cmake_parse_arguments(A "" "" "SOURCES;HEADER_DEPS" ${ARGN})
  find_package(nlohmann_json REQUIRED)
  add_library(${name} MODULE ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE nlohmann_json::nlohmann_json ${A_HEADER_DEPS})
  # Default visibility on purpose: inline and template statics of engine
  # headers must bind to the host's one copy, not to a private one.
endfunction()

# sorva_module_host(<executable> [ARCHIVES ...]): an executable that loads
# code modules. It exports its symbols to them, and the given libraries
# (default: the engine) are linked whole, so a symbol a module needs is
# there even when the executable itself never calls it.
function(sorva_module_host target)
  cmake_parse_arguments(A "" "" "ARCHIVES" ${ARGN})
  if(NOT A_ARCHIVES)
    set(A_ARCHIVES sorva_platform_engine)
  endif()
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  # One --whole-archive group for all of them: CMake drops repeated link
  # options, so a group per library would leave all but the first out.
  set(files "")
  foreach(lib ${A_ARCHIVES})
    target_link_libraries(${target} PRIVATE ${lib})
    list(APPEND files "$<TARGET_FILE:${lib}>")
  endforeach()
  target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${files} "LINKER:--no-whole-archive")
endfunction()
