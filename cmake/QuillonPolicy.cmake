# Build policy shared by Quillon's own targets only (linked PRIVATE), so that
# nothing here leaks into the flags of a project that uses the library.
add_library(quillon_policy INTERFACE)
target_compile_features(quillon_policy INTERFACE cxx_std_23)
set_target_properties(quillon_policy PROPERTIES INTERFACE_CXX_EXTENSIONS OFF)
target_compile_options(quillon_policy INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wimplicit-fallthrough)
if(QUILLON_WARNINGS_AS_ERRORS)
  target_compile_options(quillon_policy INTERFACE -Werror)
endif()
if(QUILLON_SANITIZE)
  target_compile_options(quillon_policy INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(quillon_policy INTERFACE -fsanitize=address,undefined)
endif()
