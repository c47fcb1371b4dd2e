# The C++ library's std::expected must keep its has-value flag. libc++
# before LLVM 18 keeps the flag in the tail padding of the value when there
# is room, and sets it before it constructs the value, whose construction
# may then overwrite it (LLVM issue 68552): an expected that holds a value
# reads as holding an error. Quillon's records are such values.
# cmake/libcxx_expected_check.cpp is the smallest case, as the project's
# code meets it: a record with tail padding copied into an expected. With
# clang 16 and libc++ 16 it fails at -O0, -O1, -O2, -O3 and -Os alike, so
# raising the optimization is no remedy and such a build is refused; GCC's
# libstdc++ passes.
#
# The check runs the program with the chosen compiler, library and flags
# (CMAKE_CXX_FLAGS and those of the build type). A universal build compiles
# it for every architecture and runs the host's (the library's headers are
# the same for both). When the target's programs cannot run here
# (cross-compiling), it is not run and the configure says so.
option(QUILLON_ALLOW_EXPECTED_FAULT
  "Build even with a std::expected that loses its has-value flag (LLVM issue 68552)" OFF)

function(quillon_check_expected)
  if(CMAKE_CROSSCOMPILING)
    message(STATUS "std::expected keeps its has-value flag (LLVM issue 68552): not checked, "
                   "this build's programs cannot run here")
    return()
  endif()
  set(config_flags "")
  if(CMAKE_BUILD_TYPE)
    set(CMAKE_TRY_COMPILE_CONFIGURATION "${CMAKE_BUILD_TYPE}")
    string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
    set(config_flags "${CMAKE_CXX_FLAGS_${config}}")
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 16
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19)
    # As in QuillonPolicy.cmake: libstdc++ hides <expected> from these. In
    # this function's scope only, and in this order.
    string(APPEND CMAKE_CXX_FLAGS " -U__cpp_concepts -D__cpp_concepts=202002L")
  endif()
  try_run(runs compiles
    SOURCES "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/libcxx_expected_check.cpp"
    CXX_STANDARD 23 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF
    COMPILE_OUTPUT_VARIABLE output)
  if(NOT compiles)
    message(FATAL_ERROR "Could not compile the check of std::expected (cmake/libcxx_expected_check.cpp) "
                        "with ${CMAKE_CXX_COMPILER}: Quillon needs C++23's <expected>.\n${output}")
  endif()
  if(runs EQUAL 0)
    message(STATUS "std::expected keeps its has-value flag (LLVM issue 68552): yes")
  elseif(QUILLON_ALLOW_EXPECTED_FAULT)
    message(WARNING "std::expected of this C++ library loses its has-value flag when it copies in a value with "
                    "tail padding (LLVM issue 68552); building anyway, as QUILLON_ALLOW_EXPECTED_FAULT asks.")
  else()
    message(FATAL_ERROR
      "std::expected of this C++ library loses its has-value flag when it copies in a value with tail padding "
      "(LLVM issue 68552, mended in LLVM 18's libc++): built with it, Quillon can read a record it holds as an "
      "error. The check (cmake/libcxx_expected_check.cpp) failed with ${CMAKE_CXX_COMPILER} and flags "
      "'${CMAKE_CXX_FLAGS} ${config_flags}'; optimization does not avoid "
      "it. Build with a libc++ from LLVM 18 or later (on a Mac, the Xcode the README names) or with GCC's "
      "libstdc++; to build anyway, knowing this, configure with -DQUILLON_ALLOW_EXPECTED_FAULT=ON.")
  endif()
endfunction()

quillon_check_expected()
