#include "util/icu_library.h"

#include <dlfcn.h>

#include <limits>
#include <string>

namespace quillon {

namespace {

#define QUILLON_ICU_TEXT(name) #name
// Expands ICU's renaming macro before turning the name into text.
#define QUILLON_ICU_SYMBOL(name) QUILLON_ICU_TEXT(name)

std::string lastLoaderError() {
  const char* text = ::dlerror();
  return text != nullptr ? text : "unknown error";
}

template <typename Function>
bool resolve(void* handle, const char* symbol, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(handle, symbol));
  return function != nullptr;
}

// `text` through u_strFromUTF8WithSub or u_strToUTF8WithSub, which take the
// same arguments.
template <typename To, typename From, typename Convert>
std::basic_string<To> transcoded(Convert convert, std::basic_string_view<From> text) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return {};
  const auto length = static_cast<std::int32_t>(text.size());
  return icuWritten<To>([&](To* buffer, std::int32_t capacity, UErrorCode* status) {
           std::int32_t written = 0;
           convert(buffer, capacity, &written, text.data(), length, 0xFFFD, nullptr, status);
           return written;
         })
      .value_or(std::basic_string<To>());
}

}  // namespace

Expected<IcuFunctions> loadIcu(const char* path) {
  // Lazy binding, since a rendering calls only a few of ICU's functions;
  // local symbols keep ICU's names out of the process's global scope.
  void* handle = ::dlopen(path, RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) return failure("Couldn't load ICU: " + lastLoaderError());
  // dlsym on a handle searches the library and the libraries it depends on,
  // so libicui18n's handle finds libicuuc's functions too.
  IcuFunctions functions;
  bool found = true;
#define QUILLON_ICU_RESOLVE(name) found = found && resolve(handle, QUILLON_ICU_SYMBOL(name), functions.name);
  QUILLON_ICU_FUNCTIONS(QUILLON_ICU_RESOLVE)
#undef QUILLON_ICU_RESOLVE
  if (!found) {
    const std::string cause = lastLoaderError();
    ::dlclose(handle);
    return failure("Couldn't load ICU: " + cause);
  }
  return functions;
}

std::u16string icuText(const IcuFunctions& icu, std::string_view utf8) {
  return transcoded<char16_t, char>(icu.u_strFromUTF8WithSub, utf8);
}

std::string utf8Text(const IcuFunctions& icu, std::u16string_view text) {
  return transcoded<char, char16_t>(icu.u_strToUTF8WithSub, text);
}

const char* icuLibraryName() { return QUILLON_ICU_LIBRARY; }

const Expected<IcuFunctions>& icuLibrary() {
  static const Expected<IcuFunctions> library = loadIcu(icuLibraryName());
  return library;
}

}  // namespace quillon
