# Shared build settings and the two helpers every folder uses.

set(KAR8_WARNINGS -Wall -Wextra)
# gcc's "undefined" leaves out the float-to-integer cast check that clang's
# includes; a NaN or huge float from a file cast to an integer is exactly the
# undefined behaviour bad input reaches.
set(KAR8_SANITIZER_FLAGS -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined,float-cast-overflow)

function(kar8_apply_settings target)
  target_compile_options(${target} PRIVATE ${KAR8_WARNINGS})
  if(KAR8_SANITIZE)
    target_compile_options(${target} PRIVATE ${KAR8_SANITIZER_FLAGS})
    target_link_options(${target} PUBLIC ${KAR8_SANITIZER_FLAGS})
  endif()
endfunction()

# GCC 12 takes the standard library's own copies for overflows once -O3
# inlines them into the tests' building of byte vectors and strings (false
# positives); the test code is built without these, the game's keeps them.
function(kar8_apply_test_settings target)
  kar8_apply_settings(${target})
  target_compile_options(
    ${target}
    PRIVATE
      "$<$<AND:$<CXX_COMPILER_ID:GNU>,$<NOT:$<CONFIG:Debug>>>:-Wno-array-bounds;-Wno-restrict;-Wno-stringop-overflow;-Wno-stringop-overread>")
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
endfunction()

# kar8_add_test(<target> [DEPS <libs...>] [LABELS <labels...>])
# One GoogleTest program from every .cpp file of the calling folder, with the
# tests' main that installs the throwing not-built handler.
function(kar8_add_test target)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources} ${PROJECT_SOURCE_DIR}/tests/fixtures/main/TestMain.cpp)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} kar8_fixtures
                        GTest::gtest GTest::gmock)
  kar8_apply_test_settings(${target})
  # Parsing GoogleTest's headers is most of a test file's compile; CI makes
  # them once per program (ccache does not cache files built on them).
  if(KAR8_PRECOMPILED_TEST_HEADERS)
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  # One ctest entry per program: starting a sanitized program costs far more
  # than most tests, so each program runs its tests in one process.
  add_test(NAME ${target} COMMAND ${target} --gtest_color=no)
  set_tests_properties(${target} PROPERTIES LABELS "${ARG_LABELS}")
endfunction()
