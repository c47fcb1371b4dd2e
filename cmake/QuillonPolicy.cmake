# Build policy shared by Quillon's own targets only (linked PRIVATE), so that
# nothing here leaks into the flags of a project that uses the library.
add_library(quillon_policy INTERFACE)
target_compile_features(quillon_policy INTERFACE cxx_std_23)
# Standard C++, not the compilers' dialects (-std=c++23 rather than
# gnu++23). CXX_EXTENSIONS is a property of the target that compiles, which
# an interface library cannot pass on, so it is the default of every target
# made after this point: ours, and GoogleTest when it is built here.
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_OBJCXX_EXTENSIONS OFF)
target_compile_options(quillon_policy INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wimplicit-fallthrough)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 16
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19)
  # Clang 16 to 18 implement conditionally trivial special members but still
  # announce concepts as 201907L, and libstdc++ hides <expected> behind the
  # later value.
  target_compile_options(quillon_policy INTERFACE -U__cpp_concepts -D__cpp_concepts=202002L)
endif()
if(QUILLON_WARNINGS_AS_ERRORS)
  target_compile_options(quillon_policy INTERFACE -Werror)
endif()
if(QUILLON_SANITIZE)
  target_compile_options(quillon_policy INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(quillon_policy INTERFACE -fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's flow analysis is unreliable under the sanitizers' instrumentation:
    # it reports libstdc++'s own std::regex and std::variant internals as
    # maybe uninitialized. The plain build keeps the warning.
    target_compile_options(quillon_policy INTERFACE -Wno-maybe-uninitialized)
  endif()
endif()
if(QUILLON_BUILD_FUZZERS)
  # Coverage feedback for libFuzzer in every object; only the fuzz targets
  # link the fuzzer's own main.
  target_compile_options(quillon_policy INTERFACE -fsanitize=fuzzer-no-link)
endif()
