# Shared build settings and the two helpers every folder uses.

set(KAR8_WARNINGS -Wall -Wextra)
if(KAR8_WERROR)
  list(APPEND KAR8_WARNINGS -Werror)
endif()
# gcc's "undefined" leaves out the float-to-integer cast check that clang's
# includes; a NaN or huge float from a file cast to an integer is exactly the
# undefined behaviour bad input reaches.
set(KAR8_SANITIZER_FLAGS -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined,float-cast-overflow)

# libFuzzer's coverage instrumentation (edges, comparisons, indirect calls)
# for the code the harnesses run. Programs that do not link libFuzzer get the
# sanitizer runtime's empty callbacks.
set(KAR8_FUZZ_COVERAGE_FLAGS -fsanitize=fuzzer-no-link)

# The standard headers most files of a library include; precompiled once per
# library on machines that build everything once (see KAR8_PRECOMPILED_HEADERS).
set(KAR8_COMMON_STD_HEADERS <algorithm> <cmath> <cstring> <memory> <string> <vector>)

# lld links the many sanitized test programs several times faster than the
# default linker; without it the default one serves.
macro(kar8_use_fast_linker)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" KAR8_HAVE_LLD)
  if(KAR8_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endmacro()

function(kar8_apply_common_settings target)
  target_compile_options(${target} PRIVATE ${KAR8_WARNINGS})
  if(KAR8_SANITIZE)
    target_compile_options(${target} PRIVATE ${KAR8_SANITIZER_FLAGS})
    target_link_options(${target} PUBLIC ${KAR8_SANITIZER_FLAGS})
  endif()
endfunction()

# The game's libraries and programs, and the fuzz harnesses: with KAR8_FUZZ
# they carry the coverage libFuzzer steers by. Test drivers do not need it.
function(kar8_apply_settings target)
  kar8_apply_common_settings(${target})
  if(KAR8_FUZZ)
    target_compile_options(${target} PRIVATE ${KAR8_FUZZ_COVERAGE_FLAGS})
  endif()
endfunction()

# GCC 12 takes the standard library's own copies for overflows once -O3
# inlines them into the tests' building of byte vectors and strings (false
# positives); the test code is built without these, the game's keeps them.
# In optimised configurations the test code itself is built at -O1: the
# game's libraries under test keep the configuration's optimisation, and the
# test drivers, most of the code there is, build far faster.
function(kar8_apply_test_settings target)
  kar8_apply_common_settings(${target})
  target_compile_options(
    ${target}
    PRIVATE
      "$<$<AND:$<CXX_COMPILER_ID:GNU>,$<NOT:$<CONFIG:Debug>>>:-Wno-array-bounds;-Wno-restrict;-Wno-stringop-overflow;-Wno-stringop-overread>"
      "$<$<NOT:$<CONFIG:Debug>>:-O1>")
endfunction()

include(UnityGroups OPTIONAL)

# Puts the target's files into the unity groups cmake/UnityGroups.cmake
# names (KAR8_UNITY_GROUP_<file relative to the source root>).
function(kar8_apply_unity_groups target)
  if(NOT KAR8_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
  # GCC takes a test fixture in an anonymous namespace for a fault once its
  # file is included into a unit rather than compiled as the unit's own file;
  # each file still has its own anonymous namespace, so nothing is wrong.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  if(KAR8_UNITY_CHECK)
    set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 0)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    if(DEFINED KAR8_UNITY_GROUP_${relative})
      set_source_files_properties(${source} PROPERTIES UNITY_GROUP
                                  "${target}_${KAR8_UNITY_GROUP_${relative}}")
    endif()
  endforeach()
endfunction()

# kar8_add_library(<target> [DEPS <libs...>])
# One static library from every .cpp and .c file of the calling folder and
# its subfolders (level/scripts, ui/dialogs).
# Headers are included as "<folder>/<Header>.h" from src/.
function(kar8_add_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  kar8_apply_settings(${target})
  kar8_apply_unity_groups(${target})
  # Only the debug build precompiles them: GCC 12 loses the system-header
  # mark of code from a precompiled header, so -O3's false bounds warnings on
  # the standard library's inlined copies would show.
  if(KAR8_PRECOMPILED_HEADERS AND CMAKE_BUILD_TYPE STREQUAL "Debug")
    # C files of a library (if any) get no C++ headers.
    set(headers ${KAR8_COMMON_STD_HEADERS})
    list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
    list(TRANSFORM headers APPEND ">")
    target_precompile_headers(${target} PRIVATE ${headers})
  endif()
endfunction()

# kar8_add_test(<target> [DEPS <libs...>] [LABELS <labels...>] [NO_TEST_ENTRY])
# One GoogleTest program from every .cpp file of the calling folder, with the
# tests' main that installs the throwing not-built handler. NO_TEST_ENTRY
# leaves the ctest entries to the caller.
function(kar8_add_test target)
  cmake_parse_arguments(ARG "NO_TEST_ENTRY" "" "DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources} ${PROJECT_SOURCE_DIR}/tests/fixtures/main/TestMain.cpp)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} kar8_fixtures
                        GTest::gtest GTest::gmock)
  kar8_apply_test_settings(${target})
  kar8_apply_unity_groups(${target})
  # Parsing GoogleTest's headers is most of a test file's compile; CI makes
  # them once per program (ccache does not cache files built on them).
  if(KAR8_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${KAR8_COMMON_STD_HEADERS} <gtest/gtest.h>
                              <gmock/gmock.h>)
  endif()
  # One ctest entry per program: starting a sanitized program costs far more
  # than most tests, so each program runs its tests in one process.
  if(NOT ARG_NO_TEST_ENTRY)
    add_test(NAME ${target} COMMAND ${target} --gtest_color=no)
    set_tests_properties(${target} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()
