// The build's own policy (cmake/QuillonPolicy.cmake), as the compiler sees it.

#include <gtest/gtest.h>

namespace quillon {
namespace {

// GCC and clang define __STRICT_ANSI__ for -std=c++23 and not for the GNU
// dialect, whose extensions the Mac's and Linux's compilers do not share.
TEST(BuildPolicy, CompilesStandardCxxWithoutTheCompilersDialect) {
#ifdef __STRICT_ANSI__
  constexpr bool strict = true;
#else
  constexpr bool strict = false;
#endif
  EXPECT_TRUE(strict);
}

}  // namespace
}  // namespace quillon
