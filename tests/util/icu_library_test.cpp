#include "util/icu_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace quillon {
namespace {

TEST(IcuLibrary, LoadsOnceAndCallsIcu) {
  const auto& library = icuLibrary();
  ASSERT_TRUE(library) << library.error().description;
  EXPECT_EQ(&icuLibrary(), &library);
  EXPECT_EQ(loadedIcu(), &*library);
  EXPECT_STREQ(library->u_errorName(U_BUFFER_OVERFLOW_ERROR), "U_BUFFER_OVERFLOW_ERROR");
}

TEST(IcuLibrary, SaysWhyALibraryCannotBeLoaded) {
  const auto missing = loadIcu("libquillon-no-such-icu.so.1");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().description.rfind("Couldn't load ICU: ", 0), 0u) << missing.error().description;
  EXPECT_NE(missing.error().description.find("libquillon-no-such-icu.so.1"), std::string::npos);

  // A library that is there but holds none of ICU's functions: the first
  // one looked up, by its versioned name, is missing. The C library that
  // this process runs on, by the path the loader found it at, whatever its
  // name on this system.
  Dl_info cLibrary{};
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(&::getpid), &cLibrary), 0);
  ASSERT_NE(cLibrary.dli_fname, nullptr);
  const auto notIcu = loadIcu(cLibrary.dli_fname);
  ASSERT_FALSE(notIcu);
  EXPECT_EQ(notIcu.error().description.rfind("Couldn't load ICU: ", 0), 0u) << notIcu.error().description;
  EXPECT_NE(notIcu.error().description.find("_" + std::to_string(U_ICU_VERSION_MAJOR_NUM)), std::string::npos)
      << notIcu.error().description;
}

TEST(IcuLibrary, ConvertsTextBothWays) {
  const IcuFunctions* icu = loadedIcu();
  ASSERT_NE(icu, nullptr);
  const struct {
    const char* name;
    std::string utf8;
    std::string back;
  } cases[] = {
      {"empty", "", ""},
      {"ASCII", "h:mm a", "h:mm a"},
      {"beyond the first buffer", std::string(300, 'x') + "\u202F\u5348", std::string(300, 'x') + "\u202F\u5348"},
      {"outside the basic plane", "\U0001F552", "\U0001F552"},
      {"ill-formed", "a\xC3(b", "a\uFFFD(b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8Text(*icu, icuText(*icu, c.utf8)), c.back);
  }
  EXPECT_EQ(icuText(*icu, "\u00E9\U0001F552"), u"\u00E9\U0001F552");
}

}  // namespace
}  // namespace quillon
